# Shared by the packaging checks: collect every failure, report them all, fail at the end.
set -uo pipefail

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_empty <what> <text>: tools that print nothing when all is well.
expect_empty() {
    if [ -n "$2" ]; then
        fail "$1 reported:"$'\n'"$2"
    fi
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wf-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
