#include "toolkit/channel.h"
