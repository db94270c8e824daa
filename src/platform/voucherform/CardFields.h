// What a voucher card tells of its fields and what a reference request may set (see ctlVoucher).
#pragma once

#include "db/Connection.h"

#include <QString>

namespace voucherform {

// A field's key and title, whether it may be typed into, and the rules of a user-defined or
// free-item field (length rule "limit,max", the value checker's type, source and argument,
// whether values are checked).
struct FieldState {
    QString FieldKey, FieldTitle, LengthRule, ValueType, ValueSource, SourceText, CheckArg;
    bool CheckValue = false;
    bool bCanModify = false;
};

// The list's source, condition (columns written "#FN[column]", values bound in order), set-up
// text, or Cancel when the card shows none.
struct RefSettings {
    QString Filter;
    db::Params FilterParams;
    bool Cancel = false;
    QString RefId;
    QString RefXml;
};

} // namespace voucherform
