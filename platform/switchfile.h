#pragma once

#include "platform/fdutil.h"

#include <QByteArray>
#include <QString>

namespace karvo {

// Whether a switch file (found ignoring case) stands in a folder, the
// current one unless named. Asked before every statement or printed line, so
// the folder is listed again only when it may have changed. A named folder
// is watched (inotify): a look costs one read of the watch and no path
// lookup. The current folder, which the program may change, is asked by its
// change time: a name can only appear or go when that time moves, and a time
// too close to the last listing is not trusted (it may hide a second change
// in the same clock tick); so is a named folder that cannot be watched.
class FolderSwitchFile {
public:
    explicit FolderSwitchFile(QString name, QString folder = {});
    bool Present();

private:
    bool PresentByChangeTime();
    bool StartWatching();

    QString m_name;
    QString m_folder;     // with its separator; empty: the current folder
    QByteArray m_statPath; // the folder as stat() takes it
    bool m_known = false;
    bool m_present = false;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    long long m_changeSeconds = 0;
    long long m_changeNanoseconds = 0;
    UniqueFd m_watch; // named folders only
    bool m_watchTried = false;
};

} // namespace karvo
