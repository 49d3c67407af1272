/*
 * Fixes the GUIDs and numbers by which a host names the viewer's two coclasses, their interfaces,
 * and the members and events of zumain. Property, method and event ids start at 1000, 2000 and
 * 3000, so the ranges stay apart. The dispatch table in zumain.cpp binds the first two ranges to
 * member names, and the control fires its events with the third. Saving and loading walk the
 * property ids by number, so renumbering them changes the stored stream as well as the scripting
 * interface.
 */
#pragma once
// Identifiers and codes of the viewer module's classes and interfaces.

#include "com/types.h"

namespace pelsar {

inline constexpr GUID LIBID_zuremoteLib = {
    0xE612AF36, 0x8BDD, 0x435F, {0x9B, 0x44, 0xB0, 0x5D, 0xAE, 0x4E, 0x1F, 0x5B}};
inline constexpr GUID APPID_zuremote = {
    0x55643370, 0xAD2F, 0x4D4A, {0x96, 0x35, 0x77, 0x82, 0x64, 0x5D, 0x35, 0xD9}};
// get_class_object compares the requested class with this id and with CLSID_zuplayer; registration
// writes the same ids, so the registry and the class lookup cannot drift apart.
inline constexpr CLSID CLSID_zumain = {
    0xD6780A99, 0xDAD7, 0x4960, {0x92, 0x59, 0x61, 0x93, 0x3A, 0x67, 0xE6, 0xAD}};
inline constexpr IID IID_Izumain = {
    0xBCAC95A2, 0xCB4F, 0x45FF, {0xB7, 0xA2, 0x5A, 0xFA, 0x78, 0xA5, 0x79, 0xB3}};
inline constexpr IID DIID__IzumainEvents = {
    0x457A2319, 0xB1F7, 0x4ECB, {0xAA, 0x8D, 0x77, 0x07, 0x20, 0xDA, 0x44, 0x0D}};
inline constexpr CLSID CLSID_zuplayer = {
    0x1F5162BD, 0x842A, 0x49B3, {0xA2, 0x41, 0x7B, 0x5C, 0x13, 0x8E, 0xB6, 0xBF}};
inline constexpr IID IID_Izuplayer = {
    0xB15A3EFC, 0xC95E, 0x4F83, {0x98, 0xAC, 0xB2, 0x8B, 0x39, 0xD0, 0x7A, 0xD9}};
inline constexpr IID DIID__IzuplayerEvents = {
    0x67F217BD, 0x02A9, 0x4158, {0x86, 0xD2, 0x6E, 0xCB, 0x32, 0x38, 0xA2, 0x10}};

// The values are ordinals, not tile counts: 16 tiles is 4 and 64 tiles is 6.
enum dvrSCREEN : LONG { dvrSCREEN_1 = 1, dvrSCREEN_4, dvrSCREEN_9, dvrSCREEN_16, dvrSCREEN_36, dvrSCREEN_64 };
enum dvrSIZE : LONG {
    dvrSIZE_320_240 = 0,
    dvrSIZE_640_480,
    dvrSIZE_800_600,
    dvrSIZE_1024_768,
    dvrSIZE_1280_1024,
    dvrSIZE_FREE
};
enum dvrPLAYMODE : LONG { dvrPLAYMODE_LIVE = 0, dvrPLAYMODE_SEARCH = 1 };
enum dvrSEARCH : LONG { dvrSEARCH_BACKWARD = 0, dvrSEARCH_FORWARD = 1, dvrSEARCH_STOP = 2 };

// Codes run on from 4096, so an insertion shifts those after it; dvrERROR_NOT_STARTED is 4099.
// dvrERROR_NO is the success code and is not zero, so a caller must compare with it and not test
// for zero.
enum dvrERROR : LONG {
    dvrERROR_NO = 4096,
    dvrERROR_CANCEL,
    dvrERROR_NOT_SURPPORT,
    dvrERROR_NOT_STARTED,
    dvrERROR_NOT_CONNECTED,
    dvrERROR_NOT_DISCONNECTED,
    dvrERROR_NOT_DIRECTX,
    dvrERROR_NOT_LIVE_MODE,
    dvrERROR_NOT_SEARCH_MODE,
    dvrERROR_NOT_UNKNOWN_MODE,
    dvrERROR_NOT_LIVE_START,
    dvrERROR_NOT_SEARCH_START,
    dvrERROR_NOT_GROUP_INDEX,
    dvrERROR_NOT_DVR_SELECT,
    dvrERROR_NOT_DVR_RECORD_INFO,
    dvrERROR_NOT_DVR_CURRENT_TIME,
    dvrERROR_NOT_SCREEN_SELECT,
};

// Property DISPIDs of Izumain; 1000 to 1013 are the persisted ones, in stream order.
enum zumain_property : DISPID {
    // save_more and load_more loop from this id up to dispid_dvrSearch, 14 ids in all. A new
    // property placed between them joins the stream, while dvrAlarm at 1014 stays out of it.
    dispid_dvrScreen = 1000,
    dispid_dvrSize,
    dispid_dvrBkImage,
    dispid_dvrCamera,
    dispid_dvrSpeek,
    dispid_dvrMike,
    dispid_dvrConnected,
    dispid_dvrSwitch,
    dispid_dvrFull,
    dispid_dvrFocus,
    dispid_dvrZoom,
    dispid_dvrSpeed,
    dispid_dvrPlayMode,
    dispid_dvrSearch,
    dispid_dvrAlarm,
};

// Method DISPIDs of Izumain.
enum zumain_method : DISPID {
    // Numbers are written out because they follow neither the slot order of Izumain nor an
    // unbroken run: dvrShowClient is 2104 but its slot comes before that of dvrShowEvent, 2101.
    dispid_dvrStart = 2000,
    dispid_dvrStop = 2001,
    dispid_dvrIsStart = 2002,
    dispid_dvrPtzCtrl = 2003,
    dispid_dvrSeek = 2004,
    dispid_dvrAddLocalSetup = 2005,
    dispid_dvrExistLocalSetup = 2006,
    dispid_dvrExistLocalSetups = 2007,
    dispid_dvrRemoveLocalSetup = 2008,
    dispid_dvrRemoveLocalSetups = 2009,
    dispid_dvrRemoveAll = 2010,
    dispid_dvrGetIndex = 2011,
    dispid_dvrGetIndexs = 2012,
    dispid_dvrShowRemote = 2100,
    dispid_dvrShowEvent = 2101,
    dispid_dvrShowColor = 2102,
    dispid_dvrShowBackup = 2103,
    dispid_dvrShowClient = 2104,
    dispid_dvrShowLog = 2105,
    dispid_dvrShowRecord = 2106,
    dispid_dvrGetGroupSize = 2107,
    dispid_dvrGetGroupName = 2108,
    dispid_dvrConnection = 2109,
    dispid_dvrIsConnect = 2110,
    dispid_dvrLiveStart = 2111,
    dispid_dvrLiveStop = 2112,
    dispid_dvrShowConnectionStatus = 2113,
    dispid_dvrSearchStart = 2114,
    dispid_dvrSearchStop = 2115,
    dispid_dvrShowPrint = 2116,
    dispid_dvrDisconnect = 2117,
    dispid_dvrShowSnapshot = 2118,
    dispid_dvrGetGroupNames = 2119,
    dispid_dvrContainerMoving = 2120,
    dispid_dvrGetRecInfo = 2121,
    dispid_dvrScreenShift = 2122,
    dispid_dvrGetSelectDvrCurrentTime = 2123,
    dispid_dvrResize = 2124,
    dispid_dvrGetTimezone = 2125,
    dispid_dvrGetRecInfoSize = 2126,
    dispid_dvrSetWebConnectInfo = 2127,
    dispid_dvrShowFWUpgrade = 2128,
};

// Event DISPIDs of _IzumainEvents.
enum zumain_event : DISPID {
    // Sinks receive these numbers in their Invoke. The values count up from 3000, so
    // dvrOnScreenSelect is 3006, and a new event belongs at the end to keep the others in place.
    dispid_dvrOnStart = 3000,
    dispid_dvrOnStop,
    dispid_dvrOnError,
    dispid_dvrOnMouse,
    dispid_dvrOnMoveTlCursor,
    dispid_dvrOnPlayTime,
    dispid_dvrOnScreenSelect,
    dispid_dvrOnScreenDivisionChange,
    dispid_dvrOnGroupDisconnect,
    dispid_dvrOnSearchStop,
    dispid_dvrOnHddSizeEvent,
    dispid_dvrOnBackwardEnable,
    dispid_dvrOnTimezoneChanged,
    dispid_dvrOnAlarmPopup,
    dispid_dvrOnEvent,
    dispid_dvrOnLogViewerEnable,
    dispid_dvrOnAutoSequenceStop,
};

} // namespace pelsar
