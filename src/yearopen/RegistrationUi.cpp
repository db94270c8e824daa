// Class names by which hosts create the year opening's entry that shows its dialog.
#include "host/ComponentFactory.h"
#include "yearopen/clsInterface.h"

namespace {

const bool yearhingeUiRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Yearhinge.clsInterface"), [] { return new yearhinge::clsInterface; });
    return true;
}();

} // namespace
