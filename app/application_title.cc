#include "app/application_title.h"

namespace qvb {

QString ApplicationTitle(const QString& executable_path) {
  QString name = executable_path.mid(executable_path.lastIndexOf('/') + 1);
  name = name.left(name.indexOf('.'));  // all of it when there is no '.'
  return name.left(1) + name.mid(1).toLower();
}

}  // namespace qvb
