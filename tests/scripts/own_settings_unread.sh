#!/usr/bin/env bash
# A test program run by a user whose own settings hold what the app wrote there: here that no
# sign-in is kept in the keychain (as the demo's sign-out leaves it, under the record's earlier
# and current names). The keychain test expects every keychain operation to reach the Secret
# Service, which is missing: it passes only if it reads none of the user's settings.
#   own_settings_unread.sh TEST_PROGRAM
set -euo pipefail
program="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config/quelm"
printf '[General]\nquelm.keychain.accounts=@Invalid()\nquelm.keychain.storedAccounts=@Invalid()\n' \
  >"$home/.config/quelm/quelm.conf"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" "$program"
