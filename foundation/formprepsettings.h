#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace karvo {

// What form preparation, translation, the key hook and the message form need
// of the start-up configuration and the style settings. Until those units
// exist the values are the defaults they give; LoadFormPrepSettings is the one
// place that fills this record.
struct FormPrepSettings {
    QString programFolder;   // ends with "/"
    QString machineFolder;   // per-machine folder for window geometry, ends with "/"
    double screenFactor = 1.0; // GrSzorzo (percent / 100); <= 0: screen width / 800
    double fontFactor = 1.0;   // FontSzorzo; <= 0: the screen factor applies to fonts
    std::uint32_t normalBack = 0x8000000B; // NormalSzin
    std::uint32_t normalText = 0x80000008; // NBetuSzin
    std::uint32_t windowBack = 0x8000000B; // AblakSzin
    std::uint32_t windowText = 0x80000008; // ABetuSzin
    std::uint32_t errorBack = 0x8000000B;  // HibaSzin
    std::uint32_t errorText = 0x80000008;  // HBetuSzin
    int crTab = 2;             // 1: Enter moves to the next control
    bool translate = false;    // TRANSLATE = "I"
    QString languageFolder;    // program folder + "Language"
    QString errorMsgHalt = QStringLiteral("I"); // ERRORMSGHALT
    QString applicationHelpFile; // the application's help file ("" when none)
};

// The record every form reads.
FormPrepSettings& CurrentFormPrepSettings();

// Fills the record from the program folder with the defaults of the style
// settings and the start-up configuration, and computes (and creates) the
// per-machine folder. Raises InOutError when that folder cannot be created.
FormPrepSettings LoadFormPrepSettings(const QString& programFolder);

// The key hook re-reads the style values each time a form attaches it; the
// style unit installs its reader here (none: the record stays as it is).
using StyleReloader = std::function<void(FormPrepSettings&)>;
void SetStyleReloader(StyleReloader reloader);
void ReloadStyleSettings();

// The per-machine folder for a program folder: "lst00" when the folder holds
// "tovixx.exe", else the computer name without the characters up to "/", ":"
// and "\". Created when missing; ends with "/".
QString MachineFolderFor(const QString& programFolder);

} // namespace karvo
