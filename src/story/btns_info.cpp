/*
 * Binds the three references of a hint record to their field names.
 */
#include "story/btns_info.h"

#include "platform/core/reflect_json.h"

void BtnsInfo::describe(pw::Describe<BtnsInfo>& d) {
    d.field("Obj", &BtnsInfo::Obj);
    d.field("animatedHand", &BtnsInfo::animatedHand);
    d.field("infoText", &BtnsInfo::infoText);
}
