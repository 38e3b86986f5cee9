#pragma once

#include <QString>

#include <cstdint>

namespace karvo {

// What form preparation, translation, the key hook and the message form take
// from the style settings and the start-up configuration, in one record.
// LoadFormPrepSettings is the one place that fills it from them.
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

// The record for a program folder: the style values of StyleSettings, the
// translation switch, language folder and ERRORMSGHALT of StartupSettings
// (defaults while the start-up configuration has not run), and the
// per-machine folder, created when missing (InOutError when it cannot be).
FormPrepSettings LoadFormPrepSettings(const QString& programFolder);

// Unit start-up, after the style unit and the start-up configuration: the
// record for the program folder of the running program.
void StartFormPreparation();

// Re-reads the style settings (LoadStyleSettings) into the record; the key
// hook does this each time a form attaches it.
void ReloadStyleSettings();

// The per-machine folder for a program folder: "lst00" in a shared
// installation (IsSharedInstallation), else the computer name without the
// characters up to "/", ":" and "\". Created when missing; ends with "/".
QString MachineFolderFor(const QString& programFolder);

} // namespace karvo
