# SPDX-License-Identifier: Apache-2.0
# The Debian package, made by CPack from the installation to /usr:
#   cmake --build build --target package   (or cpack -G DEB in build/)
# Depends come from scripts/packages/run.txt; the MIME and desktop caches are
# left to the system's triggers.
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/packages/run.txt run_packages REGEX "^[a-z0-9]")
list(JOIN run_packages ", " depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Holvard")
set(CPACK_PACKAGE_CONTACT "${PELMORA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and tools for vascular exam report files")
set(CPACK_PACKAGE_DESCRIPTION "Pelmora shows the report files (.kxr) of a vascular diagnostic instrument
exactly as the instrument prints them, pixel for pixel. It prints them,
exports them as images, PDF documents and DICOM objects, searches an
archive of them by patient and exam date, and sends them to a PACS with a
verified, resumable transfer.

Command-line tools do the same without a window: pelmora-render,
pelmora-find and pelmora-send.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://holvard.example/pelmora")
# Owners and modes as Debian wants them (root, 0755 folders, 0644 files).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
