#include "native/lintra/lintra.h"
