/*
 * Shows an exception's catalogue text in an error box with a single OK button.
 */
#include "common/ErrorBox.h"

#include "messages/MessageService.h"

namespace ledgerwick {

int ShowErrorBox(const std::exception &e, QWidget *parent) {
    return messages::MessageService::instance().ShowBox(ErrorText(e), messages::OkOnly | messages::IconError, {}, parent);
}

} // namespace ledgerwick
