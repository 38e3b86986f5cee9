#pragma once

#include <QString>

#include <cstdint>

#include <sys/types.h>

namespace karvo {

class TBigIniFile;

// Colours as the system stores them: 0x00BBGGRR, or 0x80000000 + a system
// colour index.
inline constexpr std::int32_t kInactiveBorderColor = static_cast<std::int32_t>(0x8000000B);
inline constexpr std::int32_t kWindowTextColor = static_cast<std::int32_t>(0x80000008);

// KARVO.INI holds the (only obscured) server password: when the programs
// create it, it is readable by its owner and group only.
inline constexpr mode_t kMainSettingsFileMode = 0640;

struct TStyleSettings {
    std::uint8_t CrTab = 2; // 1: Enter moves to the next control; else it presses OK
    std::int32_t NormalColor = kInactiveBorderColor;
    std::int32_t WindowColor = kInactiveBorderColor;
    std::int32_t ErrorColor = kInactiveBorderColor;
    std::int32_t NormalTextColor = kWindowTextColor;
    std::int32_t WindowTextColor = kWindowTextColor;
    std::int32_t ErrorTextColor = kWindowTextColor;
    double ScreenFactor = 1.0; // 0 or less: the screen width / 800
    double FontFactor = 1.0;   // 0 or less: the screen factor applies to fonts
    // The printer to use; -1 is the system's default printer. The printer
    // layer applies it and ignores an index it has no printer for.
    int PrinterIndex = -1;
    QString DataFolder; // the designer's DATDIR; nothing uses it
};

// The one style record every form reads.
extern TStyleSettings StyleSettings;

// Cash book: opens "KARVO.ini" in `programFolder`, keeps it until the program
// ends, loads the style and the printer index, and registers the save at exit.
// Designer: reads "Stilus.ini" in `programFolder` once and releases it.
void StilusUnitStart(const QString& programFolder);

// Refreshes StyleSettings from the settings object in memory (cash book).
void LoadStyleSettings();
// Writes the nine STILUS keys to the settings object in memory (cash book).
void WriteStyleSettings();
// Reads the STILUS keys of any settings file into StyleSettings (missing keys
// give the defaults).
void ReadStyleKeys(TBigIniFile& ini);
// Writes the STILUS keys of StyleSettings to `ini`; factors as whole percents.
void WriteStyleKeys(TBigIniFile& ini);

// The save at program end: the STILUS keys changed through
// WriteStyleSettings reach the file, every other key keeps its newest value
// on disk. Then the settings object is released.
void StilusUnitEnd();

} // namespace karvo
