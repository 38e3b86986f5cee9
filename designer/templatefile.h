#pragma once

#include "designer/templatemodel.h"
#include "designer/xmlsax.h"

#include <QString>

#include <functional>

namespace karvo {

// The form preparation's factors: sizes in files are designer pixels divided
// by `geometry`, font sizes points divided by `font`; reading multiplies.
struct TemplateScale {
    double geometry = 1.0;
    double font = 1.0;
};

int ScaleUp(int value, double factor);   // halves to even
int ScaleDown(int value, double factor); // halves to even

// The two files of a template pair named by `fileName`. The ".FRM" and "DEF"
// tests look at an upper-cased copy of the file-name part only; the names
// keep the caller's spelling and folder. An empty field-list name: none.
struct TemplatePairNames {
    QString templateFile;
    QString fieldListFile;
};
TemplatePairNames TemplatePairNamesForLoad(const QString& fileName);
// The file-name part upper-cased (ASCII letters only), the folder as it is.
QString UpperCaseFileNamePart(const QString& path);
// The field-list file written beside the template `templateFile`.
QString FieldListNameForSave(const QString& templateFile);

// True when the name, double quotes removed and blanks trimmed, is absolute.
bool IsAbsoluteListedPath(const QString& name);

// Builds the model from the reader's events of a field-list file and of a
// template file.
class TTemplateHandler : public TSAXHandler {
public:
    using MessageSink = std::function<void(const QString&)>;

    TTemplateHandler(TemplateModel& model, TemplateScale scale, MessageSink showMessage);

    bool ClearModel = false;

    void StartDocument() override;
    void EndDocument() override;
    void StartElement(const QString& name, const TSAXAttributes& attributes) override;
    void EndElement(const QString& name) override;
    void Characters(const QString& text, int start, int length) override;

private:
    void StartSection(const TSAXAttributes& attributes, const QString& id);
    void StartChildBlock(const TSAXAttributes& attributes);
    void EndSection();
    void EndChildBlock();
    void NameBlock(const QString& prefix);
    void ScaleBlock();
    void AddFieldNames(const QString& text);
    TemplateBlock* CurrentBlock();

    TemplateModel& m_model;
    TemplateScale m_scale;
    MessageSink m_showMessage;

    bool m_takeText = false;
    QString m_currentId;
    bool m_inSection = false;
    bool m_inBlock = false;
    int m_section = -1;      // slot of the section being read, -1: none
    int m_block = -1;        // entry of the block being read, -1: none
    bool m_skipping = false; // inside a block that is not taken
};

// Hooks of a load into the window that shows the model.
struct TemplateLoadHooks {
    // The template's name is settled (before any file is opened).
    std::function<void(const QString& templateFile)> nameChosen;
    // The field list has been read (or there was none); the template is next.
    std::function<void()> fieldListRead;
    TTemplateHandler::MessageSink showMessage;
};

// Reads a template pair into the model: the field list first (which empties
// the model), then the template; the sections end ordered by their tops and
// restacked from 2, at zoom 1. File errors throw InOutError, a bad section
// name KarvoError; what was built before stays.
void LoadTemplatePair(TemplateModel& model, const QString& fileName, const TemplateScale& scale,
                      const TemplateLoadHooks& hooks);

// Writes the model as a template pair at zoom 1 (the zoom stays 1). Each
// file is replaced whole; a write error throws InOutError and leaves the
// file it was writing as it was.
void SaveTemplatePair(TemplateModel& model, const QString& fileName, const TemplateScale& scale);

// The template file's and the field-list file's text, code page 1250 bytes.
QByteArray TemplateFileBytes(const TemplateModel& model, const TemplateScale& scale);
QByteArray FieldListFileBytes(const QStringList& fieldList);

} // namespace karvo
