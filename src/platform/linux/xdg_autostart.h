#pragma once

// Start at log-in through the freedesktop autostart folder: a desktop entry in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart by default) whose command starts this program with
// "--hidden". The entry on disk is the state: enabled() reads it back each time.

#include <QString>

#include "platform/desktop_services.h"

namespace vantory {

class XdgAutostart final : public AutostartService {
 public:
  // `executable` is the absolute path of the program to start; `configHome` overrides the
  // configuration folder (empty: $XDG_CONFIG_HOME, else ~/.config).
  explicit XdgAutostart(QString executable, QString configHome = {});

  [[nodiscard]] bool enabled() const override;
  bool set(bool on) override;

  [[nodiscard]] QString entryPath() const;
  // The Exec line's value: the quoted executable path, then " --hidden".
  [[nodiscard]] QString command() const;

 private:
  QString executable_;
  QString configHome_;
};

}  // namespace vantory
