#include "toolkit/codec.h"
