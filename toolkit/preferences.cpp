#include "toolkit/preferences.h"
