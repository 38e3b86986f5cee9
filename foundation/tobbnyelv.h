#pragma once

class QWidget;

namespace karvo {

// Replaces a form's caption and its controls' captions, hints and item lists
// from the form's language file "<language folder>/<form name>.lng" (section
// "Translation") when translation is on; texts the file lacks are written
// into it with their current values. Raises InOutError when the language
// folder cannot be created.
void TranslateForm(QWidget* form);

// Whether the last TranslateForm wrote at least one text into its file.
bool TranslationLearned();

} // namespace karvo
