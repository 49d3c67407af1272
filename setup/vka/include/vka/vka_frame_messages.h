#pragma once
// What the VKA pages send their system frame: show sub-page wParam (1-based) of a section.

#include "ui/afx.h"

constexpr UINT WM_SETUP_SHOW_CAMERA_PAGE = 11040;
constexpr UINT WM_SETUP_SHOW_EVENT_PAGE = 11041;
constexpr UINT WM_SETUP_SHOW_USER_PAGE = 11042;
constexpr UINT WM_SETUP_SHOW_DISPLAY_PAGE = 11046;
