#pragma once

#include <QString>

namespace karvo {

QString HostComputerName(); // gethostname
QString LoginUserName();    // the account the program runs under

} // namespace karvo
