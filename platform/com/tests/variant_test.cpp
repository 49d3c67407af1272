/*
 * Exercises the values that COM calls pass around: variants and their conversions, counted
 * strings, byte arrays, GUID text, variants stored in a stream and dispatch arguments. Most checks
 * build a value, convert or copy it, and then compare both the result code and the content. Plain
 * VARIANTs own their content only by convention and are cleared by hand, while com::variant
 * objects clean up at the end of their scope. Several tests therefore depend on the order in which
 * originals are cleared and copies are read.
 */
#include "com/server.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One conversion: the source, the type asked for and the expected outcome.
struct change_case {
    const char* what;
    VARIANT source;
    VARTYPE target;
    HRESULT expected;
    LONG as_long; // compared after a further change to VT_I4 when the change succeeded
};

VARIANT real(double d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

TEST(VariantChangeType, ConvertsAndRefusesAsTheCallersExpect) {
    // The overflow rows lie just outside or well past a range: 40000 is above the short limit of
    // 32767 and 256 is one above the byte limit of 255. True is -1 because a variant's true has
    // all bits set.
    const change_case cases[] = {
        {"text 2 to short", com::make_bstr(u"2"), VT_I2, S_OK, 2},
        {"text with spaces", com::make_bstr(u" 15 "), VT_I4, S_OK, 15},
        {"negative text", com::make_bstr(u"-40"), VT_I4, S_OK, -40},
        {"text that is no number", com::make_bstr(u"two"), VT_I2, DISP_E_TYPEMISMATCH, 0},
        {"empty text", com::make_bstr(u""), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"text too large for short", com::make_bstr(u"40000"), VT_I2, DISP_E_OVERFLOW, 0},
        {"long too large for a byte", com::make_i4(256), VT_UI1, DISP_E_OVERFLOW, 0},
        {"negative to unsigned", com::make_i4(-1), VT_UI2, DISP_E_OVERFLOW, 0},
        {"real rounds half to even", real(2.5), VT_I4, S_OK, 2},
        {"real rounds half to even upwards", real(3.5), VT_I4, S_OK, 4},
        {"true to long", com::make_bool(true), VT_I4, S_OK, -1},
        {"text True to bool", com::make_bstr(u"True"), VT_BOOL, S_OK, -1},
        {"zero text to bool", com::make_bstr(u"0"), VT_BOOL, S_OK, 0},
        {"nonzero long to bool", com::make_i4(5), VT_BOOL, S_OK, -1},
        {"empty to long", VARIANT{}, VT_I4, S_OK, 0},
        {"long to text and back", com::make_i4(-123), VT_BSTR, S_OK, -123},
        {"byte to short", com::make_ui1(200), VT_I2, S_OK, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A plain struct copy that shares its BSTR with the table row. Clearing it at the end of
        // the loop frees the row's text, so each row can be used only once.
        VARIANT source = c.source;
        com::variant out;
        EXPECT_EQ(VariantChangeType(&out, &source, 0, c.target), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(out.vt, c.target);
            // A second change to VT_I4 lets one column check every target type: -123 becomes the
            // text "-123" and has to come back as -123.
            com::variant as_long;
            ASSERT_EQ(VariantChangeType(&as_long, &out, 0, VT_I4), S_OK);
            EXPECT_EQ(as_long.lVal, c.as_long);
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << "a failed change leaves the destination alone";
        }
        VariantClear(&source);
    }
}

TEST(VariantChangeType, ReadsThroughReferencesAndConvertsInPlace) {
    SHORT value = 31;
    VARIANT ref;
    VariantInit(&ref);
    // The variant holds the address of value, not a number, so the conversion has to follow the
    // pointer to reach 31.
    ref.vt = VT_BYREF | VT_I2;
    ref.piVal = &value;
    com::variant out;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::bstr_view(out.bstrVal), u"31");

    // Source and destination are the same variant, whose number and text pointer share storage.
    // The text must be read and freed before 12 is written over its pointer.
    VARIANT same = com::make_bstr(u"12");
    ASSERT_EQ(VariantChangeType(&same, &same, 0, VT_I4), S_OK);
    EXPECT_EQ(same.vt, VT_I4);
    EXPECT_EQ(same.lVal, 12);

    // A reference type is refused as a target, even though the source is itself a reference.
    EXPECT_EQ(VariantChangeType(&out, &ref, 0, VT_BYREF | VT_I4), DISP_E_TYPEMISMATCH);

    VARIANT flag = com::make_bool(false);
    // The flag asks for the word instead of a number.
    ASSERT_EQ(VariantChangeType(&out, &flag, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(com::bstr_view(out.bstrVal), u"False");
}

TEST(Bstr, KeepsItsLengthBeforeTheTextAndANulAfterIt) {
    // The zero in the middle shows that the length comes from the stored prefix and not from a
    // search for the end.
    const OLECHAR text[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 6u);
    std::uint32_t prefix;
    // The prefix sits in the four bytes before the text and counts bytes: 3 characters of 2 bytes
    // make 6. It leaves out the terminator checked next.
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(b[3], 0);
    SysFreeString(b);
    // A null BSTR counts as an empty text, and freeing it does nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // An empty text is still an allocation of its own, distinct from null, and has to be freed.
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(Variant, CopiesOwnTheirTextsAndArrays) {
    VARIANT text = com::make_bstr(u"camera");
    com::variant copy;
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    // Clearing the original before reading the copy shows that the copy does not lean on its
    // memory.
    VariantClear(&text);
    EXPECT_EQ(com::bstr_view(copy.bstrVal), u"camera");

    VARIANT block;
    VariantInit(&block);
    block.vt = VT_ARRAY | VT_UI1;
    // Lower bound 0 with 4 elements gives the upper bound 3 checked below.
    block.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_NE(block.parray, nullptr);
    void* data = nullptr;
    // Access locks the array until the matching SafeArrayUnaccessData, which is why the destroy in
    // between is refused.
    ASSERT_EQ(SafeArrayAccessData(block.parray, &data), S_OK);
    std::memcpy(data, "\x01\x02\x03\x04", 4);
    EXPECT_EQ(SafeArrayDestroy(block.parray), make_hresult(0x8002000D)) << "a locked array stays";
    ASSERT_EQ(SafeArrayUnaccessData(block.parray), S_OK);
    com::variant block_copy;
    ASSERT_EQ(VariantCopy(&block_copy, &block), S_OK);
    // The original array is gone from here on, so the last byte, 4, must come from the copy's own
    // block.
    VariantClear(&block);
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(block_copy.parray, 1, &upper), S_OK);
    EXPECT_EQ(upper, 3);
    EXPECT_EQ(static_cast<BYTE*>(block_copy.parray->pvData)[3], 4);
}

TEST(Guid, FormatsAndParsesTheRegistryForm) {
    const auto g = com::guid_from_string("{D6780A99-DAD7-4960-9259-61933A67E6AD}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0xD6780A99u);
    EXPECT_EQ(g->Data4[7], 0xADu);
    EXPECT_EQ(com::guid_to_string(*g), "{D6780A99-DAD7-4960-9259-61933A67E6AD}");
    // Braces are optional and the case of the digits does not matter.
    EXPECT_EQ(com::guid_from_string("55643370-ad2f-4d4a-9635-7782645d35d9").value(),
              com::guid_from_string("{55643370-AD2F-4D4A-9635-7782645D35D9}").value());
    // In order: no text, one digit short, a plus for a dash, a letter that is not hexadecimal and
    // closing braces without an opening one.
    for (const char* bad :
         {"", "{D6780A99-DAD7-4960-9259-61933A67E6A}", "{D6780A99+DAD7-4960-9259-61933A67E6AD}",
          "{G6780A99-DAD7-4960-9259-61933A67E6AD}", "D6780A99-DAD7-4960-9259-61933A67E6AD}}"})
        EXPECT_FALSE(com::guid_from_string(bad)) << bad;
}

TEST(PersistedVariant, RoundTripsAndRefusesDamagedStreams) {
    IStream* stream = nullptr;
    ASSERT_EQ(com::create_memory_stream(&stream), S_OK);
    VARIANT text = com::make_bstr(u"bk.jpg");
    // The last element shares its BSTR with text, so it is freed once, through text, after the
    // values have been compared.
    const VARIANT values[] = {com::make_i4(-5), com::make_i2(3), com::make_bool(true), text};
    for (const auto& v : values)
        ASSERT_EQ(com::write_variant(stream, v), S_OK);
    // Writing left the position at the end, so the stream is rewound before it is read.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    for (const auto& v : values) {
        com::variant back;
        ASSERT_EQ(com::read_variant(stream, &back), S_OK);
        ASSERT_EQ(back.vt, v.vt);
        // VT_I4 is compared in full, but the short and the boolean only in their low 16 bits, as
        // they do not set the rest of lVal.
        if (v.vt == VT_BSTR)
            EXPECT_EQ(com::bstr_view(back.bstrVal), com::bstr_view(v.bstrVal));
        else
            EXPECT_EQ(back.lVal & (v.vt == VT_I4 ? -1 : 0xFFFF), v.lVal & (v.vt == VT_I4 ? -1 : 0xFFFF));
    }
    // All four values have been consumed, so a further read must fail.
    com::variant past_end;
    EXPECT_TRUE(FAILED(com::read_variant(stream, &past_end)));
    VariantClear(&text);

    // A text whose length runs past the stream, and one too large to be ours.
    for (ULONG length : {ULONG(40), ULONG(0x7FFFFFF0)}) {
        // Emptying and rewinding gives each round a stream with nothing left from the one before.
        ASSERT_EQ(stream->SetSize(0), S_OK);
        ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
        const VARTYPE vt = VT_BSTR;
        // Builds a stored text by hand: two bytes of type, four of length and only four of
        // characters, so both lengths claim more than is there.
        ASSERT_EQ(com::write_bytes(stream, &vt, 2), S_OK);
        ASSERT_EQ(com::write_bytes(stream, &length, 4), S_OK);
        ASSERT_EQ(com::write_bytes(stream, u"ab", 4), S_OK);
        ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
        com::variant damaged;
        EXPECT_TRUE(FAILED(com::read_variant(stream, &damaged))) << length;
        EXPECT_EQ(damaged.vt, VT_EMPTY);
    }
    stream->Release();
}

TEST(DispatchArgs, TakesTheLastElementAsTheFirstParameterAndReportsTheIndex) {
    VARIANT args[3] = {com::make_bstr(u"x"), com::make_bstr(u"2"), com::make_i4(9)}; // params: 9, "2", "x"
    DISPPARAMS params{args, nullptr, 3, 0};
    {
        // The reader keeps converted arguments itself. Its scope ends before the caller's array is
        // checked and cleared.
        com::dispatch_args reader(params);
        VARIANT* v = nullptr;
        ASSERT_EQ(reader.get(0, VT_I4, &v, nullptr), S_OK);
        EXPECT_EQ(v, &args[2]) << "an argument of the right type is used unchanged";
        // Parameter 1 is args[1], the text "2"; the short goes into another variant, which v then
        // points to.
        ASSERT_EQ(reader.get(1, VT_I2, &v, nullptr), S_OK);
        EXPECT_EQ(v->vt, VT_I2);
        EXPECT_EQ(v->iVal, 2);
        // 99 is no valid index here, so the check shows that the value was written.
        UINT arg_err = 99;
        // Parameter 2 is args[0], whose "x" is no number. The reported index is the position in
        // the array, 0, and not the parameter number.
        EXPECT_EQ(reader.get(2, VT_I2, &v, &arg_err), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(arg_err, 0u);
    }
    EXPECT_EQ(args[1].vt, VT_BSTR) << "the caller's arguments are not changed";
    for (auto& a : args)
        VariantClear(&a);
}

} // namespace
