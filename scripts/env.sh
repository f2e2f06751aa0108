# Headless test environment (scripts/headless.env): SDL without display or sound card, Mesa's software
# GLES2, ALSA's null device.
headless_lines=$("$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/headless-environment") || return 1
while IFS= read -r headless_line; do
  export "$headless_line"
done <<<"$headless_lines"
unset headless_lines headless_line
