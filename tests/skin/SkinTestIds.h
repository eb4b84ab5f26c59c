// Numbers of the skin tests' own resources (tests/skin/SkinTest.rc). Plain
// #defines, so that the resource compiler reads them too.
#pragma once

// A captionless popup for skins, with three push buttons the tests place.
#define IDD_TEST_SKIN          9100
#define IDC_TEST_FIRST         9101
#define IDC_TEST_SECOND        9102
#define IDC_TEST_THIRD         9103

// A plain dialog with three caption buttons of the same text; the third
// starts disabled.
#define IDD_TEST_CAPTIONS      9110
#define IDC_TEST_CAPTION       9111
#define IDC_TEST_TWIN          9112
#define IDC_TEST_GRAYED        9113

// Faces and cursor written by make_fixtures.py.
#define IDB_TEST_HOT           9201
#define IDB_TEST_REST          9202
#define IDB_TEST_WIDE          9203
#define IDC_TEST_POINTER       9301

// Resources that do not exist.
#define IDB_TEST_MISSING       9299
#define IDC_TEST_MISSING       9399
