#include "material/discretise.h"

#include "app/guard.h"

std::string IntervalName(const TFeature&, int32_t) {
  return {};
}
int32_t IntervalNumber(const TFeature&, double) {
  return 1;
}
void DiscretiseFeature(TMaterial&, int32_t) {}
