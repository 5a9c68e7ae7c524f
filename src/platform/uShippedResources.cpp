#include "uShippedResources.h"

#include <QtCore/qglobal.h>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace; the call also pulls the resource object out of
// the static library, which the linker would otherwise drop because nothing names it.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(browser_extension);
}

void InitShippedResources() {
    static std::once_flag once;
    std::call_once(once, RegisterResources);
}
