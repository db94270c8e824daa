// Class names by which hosts create the year opening's carry engine.
#include "host/ComponentFactory.h"
#include "yearopen/ClsQc.h"

namespace {

const bool yearhingeRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Yearhinge.ClsQc"), [] { return new yearhinge::ClsQc; });
    return true;
}();

} // namespace
