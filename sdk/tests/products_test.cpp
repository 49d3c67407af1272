/*
 * Checks the exported lookups that turn a product code into a channel count and a model, plus two
 * small exports with fixed behaviour, all without a connected device.
 */
#include "TIRVANLIB.h"

#include <gtest/gtest.h>

TEST(ProductTables, EveryCodeMapsToItsChannelsAndModel) {
    const struct {
        int code;
        int channels;
        int to_channels;
        int model;
    } table[] = {
        {141, 4, 4, 10},   {142, 8, 8, 10},   {143, 16, 16, 10}, {151, 4, 4, 11},   {152, 8, 8, 11},
        {153, 16, 16, 11}, {154, 16, 16, 11}, {155, 4, 4, 11},   {156, 8, 8, 11},   {162, 8, 8, 12},
        {163, 16, 16, 12}, {171, 4, 4, 13},   {172, 8, 8, 13},   {173, 16, 16, 13}, {181, 0, 4, 15},
        {182, 8, 8, 15},   {183, 16, 16, 15}, {191, 0, 4, 16},   {150, 0, 0, 0},    {0, 0, 0, 0},
        {-1, 0, 0, 0},     {144, 0, 0, 0},    {192, 0, 0, 0},
    };
    for (const auto& row : table) {
        auto code = static_cast<ZRV_PRODUCT_CODE>(row.code);
        // The two channel lookups need separate columns because they differ for 181 and 191:
        // tirvan_getChannel answers 0 where tirvan_toChannel answers 4.
        EXPECT_EQ(tirvan_getChannel(row.code), row.channels) << row.code;
        EXPECT_EQ(tirvan_toChannel(code), row.to_channels) << row.code;
        EXPECT_EQ(tirvan_getModel(code), row.model) << row.code;
        EXPECT_TRUE(tirvan_compareModel(code, static_cast<eZRV_MODEL>(row.model))) << row.code;
        // No row has model 14, so this comparison must fail for every code, including unknown
        // codes, whose model is 0.
        EXPECT_FALSE(tirvan_compareModel(code, static_cast<eZRV_MODEL>(14))) << row.code;
    }
    EXPECT_TRUE(tirvan_compareModel(static_cast<ZRV_PRODUCT_CODE>(155), static_cast<eZRV_MODEL>(11)));
    EXPECT_FALSE(tirvan_compareModel(static_cast<ZRV_PRODUCT_CODE>(155), static_cast<eZRV_MODEL>(10)));
}

TEST(ProductTables, LeftoverExportsAnswerAsBuilt) {
    EXPECT_EQ(fnTIRVANLIB(), 42);
    CTIRVANLIB a;
    CTIRVANLIB b;
    EXPECT_EQ(&(a = b), &a);
}
