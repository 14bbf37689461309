#include "material/ann_export.h"

#include "app/guard.h"

void NamReprToAnnRepr(const TMaterial&, int32_t, int32_t, TExample, AnnVector&, AnnVector&,
                      UserInterface&) {}
void TranslateToAnnClick(TMaterial&, UserInterface&, const std::string&) {}
