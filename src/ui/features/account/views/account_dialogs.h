#pragma once

// The questions the account screens ask, each a centred question over the window of `context`.

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace vantory {

class PcTextField;

// "Another account": true when the user chose "Replace".
QCoro::Task<bool> askAccountSwitch(QWidget* context, std::optional<QString> lastUsername);

// A field the password question shows above the password: its caption and input.
using CaptionedField = std::pair<QString, PcTextField*>;

// The action's title, an optional text, its own fields, then "Confirm with your password"; the
// typed password when the user chose "Save", nothing on cancel. `objectName` names the dialog.
QCoro::Task<std::optional<QString>> askPassword(QWidget* context, QString title, QString text,
                                                std::vector<CaptionedField> fields, QString objectName);

enum class LogOutChoice { cancel, keepData, removeData };
QCoro::Task<LogOutChoice> askLogOut(QWidget* context);

// "Changes not on the server": true when the user chose "Remove anyway".
QCoro::Task<bool> askRemoveUnsent(QWidget* context, std::int64_t unsent);

}  // namespace vantory
