// Temporary pass-through rules, each removed when its real rule lands.
#include "engine/names.h"
#include "engine/plamo.h"
#include "engine/plamo_glossary.h"
#include "engine/plamo_hints.h"
#include "engine/plamo_ko.h"
#include "engine/plamo_ko_input.h"
#include "engine/plamo_quick.h"

namespace sorv {



} // namespace sorv
