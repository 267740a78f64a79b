#include "accessibility.h"

namespace cell {

void installAccessibility() {}

} // namespace cell
