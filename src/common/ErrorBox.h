// How the component's windows show an error that reached them as an exception (see ErrorText).
#pragma once

#include "common/ErrorText.h"

class QWidget;

namespace ledgerwick {

// Shows ErrorText(e) in an error box; answers what the box answered.
int ShowErrorBox(const std::exception &e, QWidget *parent = nullptr);

} // namespace ledgerwick
