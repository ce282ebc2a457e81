// The application's title, borne by the plain message boxes and the error
// box (the window's own caption is fixed and differs).
#ifndef QVB_APP_APPLICATION_TITLE_H_
#define QVB_APP_APPLICATION_TITLE_H_

#include <QString>

namespace qvb {

// The file name of `executable_path` without its directory, cut at its
// first full stop, with every character after the first in lower case:
// "/opt/q/Qvb31E1" and "Qvb31E1.exe" give "Qvb31e1".
QString ApplicationTitle(const QString& executable_path);

}  // namespace qvb

#endif  // QVB_APP_APPLICATION_TITLE_H_
