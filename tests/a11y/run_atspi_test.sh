#!/usr/bin/env bash
# Runs screen_reader.py in a D-Bus session of its own, where the AT-SPI bus
# (at-spi-bus-launcher and its registry) starts on demand. Exits 77 (the
# test is skipped) only when what AT-SPI needs is not installed; scripts/deps
# installs it.
set -u
missing=()
command -v dbus-run-session >/dev/null || missing+=(dbus-run-session)
command -v Xvfb >/dev/null || missing+=(Xvfb)
launcher=
for dir in /usr/libexec /usr/lib/at-spi2-core /usr/lib/x86_64-linux-gnu/at-spi2-core; do
  [ -x "$dir/at-spi-bus-launcher" ] && launcher=$dir/at-spi-bus-launcher
done
[ -n "$launcher" ] || missing+=(at-spi-bus-launcher)
# The system's Python: its packages hold the AT-SPI bindings (a Python of
# one's own on the PATH usually lacks them).
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || echo python3)
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: missing ${missing[*]} (scripts/deps installs at-spi2-core, python3-pyatspi, dbus-x11)"
  exit 77
fi
exec dbus-run-session -- "$python" "$(dirname "$0")/screen_reader.py" "$@"
