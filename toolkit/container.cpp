#include "toolkit/container.h"

namespace tk {

Container &appContainer()
{
    // Never destroyed: objects of the app's container may be in use until the process ends.
    static Container *c = new Container;
    return *c;
}

void resetAppContainer()
{
    appContainer().clear();
}

} // namespace tk
