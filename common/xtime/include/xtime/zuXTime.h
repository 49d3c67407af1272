/*
 * Keeps one 32-bit count of GMT seconds and converts it through the zone rules inherited from
 * zuXTimeKernel. The toTime overloads take their direction from the first argument: seconds become
 * a calendar record, a record becomes seconds, and two records convert into each other.
 */
#pragma once
// A GMT time value with a recorder time zone, and its conversions to and from the calendar
// records that frames, logs and file names use.

#include "win/windef.h"
#include "xtime/dtime.h"
#include "xtime/zuXTimeKernel.h"

#include <cstdint>
#include <ctime>

class zuXTime : public zuXTimeKernel {
public:
    enum eTimeMode { TIME_EXACT = 0, TIME_DAY_START = 1, TIME_DAY_END = 2, TIME_OF_DAY = 3 };
    // The numbers match the results of zone_engine::dstPosOfDay: 0 no change, 1 DST begins, 2 DST
    // ends.
    enum eDstPos { DST_POS_NONE = 0, DST_POS_BEGIN = 1, DST_POS_END = 2 };

    zuXTime();
    zuXTime(std::int32_t time, int zone, int dst);
    explicit zuXTime(const _sDVR_DTIME& dtime);
    zuXTime(int year, int month, int day, int hour, int minute, int second, int zone, int dst);
    ~zuXTime() override = default;

    void setTimezone(int zone, int dst);
    void setTimezone(const _sDVR_TIMEZONE& tz);
    void getTimezone(_sDVR_TIMEZONE& tz) const;
    // A text naming the object's zone (UTF-16), owned by the object.
    WCHAR* getTimezoneString();

    void setTime(std::int32_t time) { m_time = time; }
    std::int32_t getTime() const { return m_time; }
    void getTime(SYSTEMTIME& st);
    int getYear();
    int getMonth();
    int getDay();
    int getHour();
    int getMinute();
    int getSecond();

    void toTime(std::int32_t time, SYSTEMTIME& out, int mode);
    void toTime(std::int32_t time, _sDVR_DTIME& out, int mode);
    void toTime(std::int32_t time, std::tm& out, int mode);
    std::int32_t toTime(const SYSTEMTIME& in, int mode);
    std::int32_t toTime(const _sDVR_DTIME& in, int mode);
    // Takes the record by non-const reference, unlike the two overloads above, so callers must not
    // count on it staying as passed.
    std::int32_t toTime(std::tm& in, int mode);
    void toTime(const SYSTEMTIME& in, _sDVR_DTIME& out, int mode);
    void toTime(const _sDVR_DTIME& in, SYSTEMTIME& out, int mode);

    eDstPos getDstPos(std::int32_t time);
    bool isDstArea(std::int32_t time);

    void toDTimeWithFraction(std::int32_t time, int fraction, _sDVR_DTIME& out, int mode);
    std::int32_t assignDTime(const _sDVR_DTIME& in);

private:
    struct fields {
        int year, month, day, hour, minute, second;
    };
    fields localFields(std::int32_t time, int mode);
    // The fields come by value, so adjusting them here cannot change the caller's copy.
    std::int32_t fieldsToTime(fields f, int mode);

    // Signed 32-bit seconds end at 2038-01-19 03:14:07 GMT.
    std::int32_t m_time = 0;
    WCHAR m_zone_text[64] = {};
};
