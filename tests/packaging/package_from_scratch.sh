#!/usr/bin/env bash
# Packages the way a release is made, not from the tree the tests were built
# in (where every target exists already, so a target the package needs but
# scripts/package does not build would go unnoticed): scripts/package into a
# clean build folder of its own, then the package's checks on that folder.
# Arguments: source directory, scratch build folder of the test, build type.
set -euo pipefail
source=$1
build=$2
rm -rf "$build"
trap 'rm -rf "$build"' EXIT
# A build: at a low priority, so that the tests beside it keep their pace.
PACKAGE_BUILD_DIR=$build PACKAGE_BUILD_TYPE=${3:-Release} nice -n 10 "$source/scripts/package"
"$source/tests/packaging/check_package.sh" "$build" "$source"
