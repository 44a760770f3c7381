// The export through which the class configuration creates the connector.
#include <strings.h>

#include "RemoteConnector.h"

extern "C" __attribute__((visibility("default"))) znp::AutomationObject* ZnpCreateObject(const char* className) {
    if (!className || strcasecmp(className, znp::remote::kConnectorClass) != 0)
        return nullptr;
    return new znp::remote::RemoteConnector();
}
