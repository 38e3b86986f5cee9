#pragma once

#include "platform/profile.h"

#include <QApplication>

namespace karvo {

// Must run before the application object exists: 96 dpi, pixel ratio 1;
// new files and folders for the owner and the group only (umask 027 at
// least); a runtime folder when the environment names none.
void PrepareProcessForApplication();

// The application object. notify() is the backstop that keeps exceptions from
// crossing the event loop; handlers run guarded themselves.
class KarvoApplication : public QApplication {
public:
    KarvoApplication(int& argc, char** argv, ProgramProfile profile, const QString& name);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's Hungarian texts for standard buttons, the font substitutions and the
// fixed formats. Called by the constructor; exposed for tests that make their
// own application object.
void SetupApplication(QApplication& app);
void RegisterFontSubstitutions();
// SIGTERM and SIGHUP become a terminate request.
void InstallTerminationSignals(QObject* owner);

} // namespace karvo
