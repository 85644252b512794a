/*
 * Holds the mark as base64 text and turns it into an image. decode strictly undoes the base64,
 * then lets QImageReader read the bytes. image runs decode once, on its first call, and keeps the
 * result in a function-local static that every later caller shares. A failure at either stage
 * gives an empty optional rather than a null image, so callers test the optional and never get a
 * blank picture. The result, success or failure, is fixed for the life of the process; a failure
 * is not retried.
 */
#include "ui/onboarding/model/BrandMarkData.h"

#include <QBuffer>
#include <QImageReader>

namespace BrandMarkData {

// The mark: a spyglass over a night sky, 192 x 192 pixels with transparent corners (PNG).
const char* base64() {
    // The adjacent literals join into one string, so the pieces can be split anywhere without
    // changing the text. A pointer to a string literal stays valid for the whole program, so
    // callers may keep the returned pointer.
    return "iVBORw0KGgoAAAANSUhEUgAAAMAAAADACAYAAABS3GwHAAAPKElEQVR42u2d629cxRnG9z/"
           "wtwItyZLQAoltDGpsx3"
           "GSje9eX3NxEjuxvQ6xQ6O2kGIIhSZdkEourUISLm0DCdsGUaWE1FQVhEqUrVoBFV9WKq1AVStVtOmnSgY+"
           "9sv0fTZ2"
           "cBzfdndmzsw5z0g/geI958zM+/"
           "zOmXN2147F2NjY2NjY2NjY2NjY2NjY2NjYAm1funVNXOgV0kJGyAo5QREnyU3VKD"
           "NVM9QuziQvOfDVEvjqlEzahDDJQIWGyas1RW2rKcSs0JdNTYycPaoViQS5qZqXRf1sn2EYIk8mUlcFGWxCyLLwZ"
           "BbI"
           "RCK8wV8mZ/xlYvsyGSwh84OMxMMW/rQwyeKSJYKspMMQ/Cohx4KSIkF2qrwM/"
           "03LqlPCpKAIKQFkKOVZ+GsygiJEIx"
           "kfgl8mZFksYghkq8zl8OdYJGKYnHMSMPwkshIw/"
           "CTSEnDNT4K8J+DTHsKnQ4GEf3lt6qbl0gFCAqc2ZTv8VcKkoAhx"
           "AGSxyqYAOU46cYycrfCnOdnEUdKmwx/"
           "n0oc4vhSKmxQgw0kmjmPmqdDNy2sTgiLEAxImBMhyYoknZDWHf21cUIR4RF"
           "ynAJmoT+iae+rVlqaE+tH+VnXmoTb17snuPJ+c36zUG31zgp9Nvw7bYFvsA/"
           "tiQI2j517g5vjaMkFFjab6DerwSLN6"
           "80in+vTi1nlDXizYJ/"
           "aNY+BYUZxjC5TpECAVlQkb6d6kLhxKLnhWNwWOiWOjDwyuNlI6BMiFeZLW3Fuvzoy3BRL6hW"
           "RAn9A3hrgkcqWGPx7WydnSnMgvQVwJ/Xygj+grw1w0cS5/"
           "ZgUfN6WuB3826DNFsLwMujleNyGoMNBUv9HL4M8lAsYS"
           "lrpYYKIUASZ9n4A77lon6+l274M/G4wJY2PAF2Wy2PDHfR/"
           "8SHeDUze3Jm6WMUaGfFHixQjQy7M+rwYhobcYAdK+rv"
           "U//GlPZMI/"
           "DcbMe4N5Kfx7ArfE6zKC8gksB0y8a+sLGDvmwLe6WaDwj0XccltdVlC+8ODOpsgGfzaYC59qZ4FsMQLk"
           "fBnghcMdDP4sMCcM/"
           "jVyRQiwTvkAw7+YBOuIEEoBGH5KEFkBGH5KEFkBeMNb7I0xBfBegJGexkCD9O9XtqtfPbVTPf"
           "dIvxrevitPzYbdalX14HXg36Z/jtdiG2wbZN8xdxTAYwGa6zcG8pz/"
           "7RM71GNjA6qp5cagFwr2gX1hn0G8T4A5pAAe"
           "CnDnqnr14Zleq2f6I9/un/"
           "PsrgvsG8eweWXAHGIuKcCiAmCS3OGF8aS14OMMbSr084Fj2hIBc+lafU3jtQAjvebX/Z"
           "9d6sufjVfVDAYK+oC+GL8f6G2kAAsKsEI2dIA7V683/"
           "pFmrMfzS52Awz8N+mL6HgFzirl1pc6mKViAL8tGLvDCw0mj"
           "Z/38cseR4M8GfTN5NcDculJn03gpQPP6hNG1/pZunPWHnAZ9NHlvgDmmAI4K8O4pM9/h/ejcdllmDDof/mnQV/"
           "TZyH"
           "eMZY4pgIMCbGttMBb+WgnUagmWT9QalABzTQFuEGC9CpJ3T/"
           "WEJvyjDzytnj37hrr4mz+p7v7HnZMAcx10vU3jlQDb"
           "WhuNrPlthr+6YZ86dvqi+ts/P1X/+e//8v8tJfwzJTBxT4A5pwCOCHD5SJf2pz1benar1bVDVhh98OlrwZ/"
           "m0JGfa9"
           "s/xqL76RDmnAI4IEDN1/U/+Xls34C18GcuZK8LPrj8zp+1Hwdj0j1PmHsKELAAup/74w2lIMMPBkZ/"
           "YOR4ut8su/q+"
           "AAW4KsBK2TAAPjm/RevSp3YjwjJsnPnC/4cP/m7smBibzqUQ5j6oupvGCwH29Or9osvRBwashB9r/"
           "rnCD46dfs3osT"
           "FGnXOGGlCAgAT45eFOrU99bIS/uvH+G254r1/"
           "+PGW8DzqfCqEGFCAvwAZlG53Ln8f37bIiAM7w84Uf1IggpvuAsepd"
           "Bm0IHc4L0LKhQevZv1yCYYOFzv7AVj90XgVQi8gL8BXZyCbfv69N69rfRujGFlj72xZA570AamG7/qZxXoDLR/"
           "W9+b"
           "U2MaTK1w4b57lzbywqQE3T/"
           "Vb6gjFre1NMakEBLHdQ15fd3z6x00rgwOXsh4sKMDD2lLX+YOy6vjxPASx2rnZNQuvN"
           "b/nalBUWC3/"
           "+Megzr1nrj86bYdSEAliiT+OH31rahpwSAG+E2eoPxq5rHlGTiAuwUdnixDeT+p7+WArbUgX4Yhlkp0"
           "+6ngahJjYzYJrCBbhdNrTEi4/o+T2fE0f6nRQA9wq2+oQ50DGXqInNDJjGaQHe0/"
           "Tll+cPDlgVYCk3wV98HPq8lT5h"
           "DnTMJWpCATwTYGTnoKqQENjiuXNvLlkAvGHWM3DIeJ8wBxTAMwF0fQTCtgD7DpxcsgDXJNh1yAsBUBMKYAldTy7"
           "qNg"
           "2rirqUVRb7KMRcEhw+et5YfzAHuuaTAngmQEXdiHWOP3OpIAFm3hjvGjuy5OPgtUt9PQWgANaobd5f8FVgJn/"
           "84B95"
           "iRBu7GvmfvFv+Bleg2PM/"
           "DkFMC5AQtnCZwHAvgOnihZgqeAYS+2PPgESoaFgAW6VjWzhuwDgZxd+byz82HchfdE1nz"
           "YzYJpICFC3KRU6CQoNP+aAAngmgLbHoP1DgQqgW4JCww8wB7oeg0ZbgK/"
           "KhpbQ9UbYHgcEmL4nKOXGGNsWsuafyR5N"
           "AqAmNjNgmkgI8ONHd6lKCYELrG3er44/e6kgEfBabINtiz0u5oACeCbAi4/o+W0Qrx/pV5Xr9jjHvu+cUs+/"
           "dHnOzw"
           "7h3/"
           "AzvEbHsV7X9mG4zqgLsEnZ4sS3OrR9HNpFAWyi7ePQUhObGTCN0wL0tbdoe3LRlkxFNvwYu7YvxEhNKIAl1tbo"
           "+0bY974xGFkBMHZtv1hAakIBLKLrS/G/e7o/sgJg7Lq+FB+m8HshwFtH9f09sHUNI5ELP8asa/"
           "5QCwpguYPpve3aCn"
           "jswd2REwBj1jV/qAUFsNzB1kST1l+NyKc/xYNaRF6AZV9rULb55GV9vxz3kNwQ3l1/"
           "XyQ4pPHmFzUIovam8UKAV9Nd"
           "Wq8CURFA59kfNaAAAQmwd2ur1j/2cPzA7tCHH2PUOWeoAQUISADdyyD8+aD6xj2hDT/"
           "GpvVPJIV0+eOVAGcPdmo9o+"
           "HZeFgF0PXcfxrMPQUIWIC6Wr1/JyysN8Q6b3yvfaFI5p4CBCwAeOtYj9bCYpmwfUsqNOHHWHT/"
           "oWzMeVjD750A25Ot"
           "2s9ueFIShvsBjEHnU59pMOcU4DoBGlWQvHe6V3uRP3pphwQIQdrrJeg7xqB7XjDXQdfbNN4JYOIqcE2CJpFg/"
           "V6vQJ"
           "9NhP+Lsz8FcEoAU1cB8LEEab0EqkqC5QPo68eGwh+Fs39xAtwhGwZM26YWI0UHV2QdvWPriPPhRx+vGFjzX/"
           "sCkcyx"
           "C7U2jZcCgLMHu4wV//NLferw/iFnw4++fX6pz9j4MbdRCL/"
           "XApTf3aT13eG5eOdkv1NLIvQFfTI5Zswp5pYCzNOWy0"
           "auMLq1zWgYpq8GPzwwGHj40QeTZ/"
           "2ZZ3+XamyaIgRoUi5hcik0+94giGURjmlyrT8XD+1OKtfqbArvBai4u1n95YXN"
           "1sJx5ZUdcjYekuUIAjpqBOwbx8CxbAY/ihJ4LwBo39SqPn1tq/WQvHNyQM7QwyrZeV/Jocc+sC/"
           "sM6jQzwbzSgE8EA"
           "CMbm0PNCxXfrFD/frYLvWTxwbV3t0jedY3y1Viw+h14N+mf47XYhts60ror/"
           "stEHJSCbsEoREA4LLtYpB8JuwShEoA"
           "8Gq6m8GlBNEVgBIYlKChlQIsv1M29IBX0z0MrmbwtK2iqln5koGlUIQAmAA/"
           "oAQmJNgiErQon3KwEKEWADw02MHgUo"
           "LoCgBGtyVlDbuN4aUE0RQAtDe05YvG8Or8zsBmCuATOGOdPcgnRDrBfVakBIjLRr4zJkuif728NbShxNj+"
           "avFqd1Ek"
           "8DULkRQAVMrV4FwIrwYYE8YGKIERAVpUmEjKvcH7pzd7H3yMAWOZOTZI8JnFm/+rEvhV/"
           "8gLMM3OjnYvRUCf0feFBL"
           "cpwZNjnSEX4C7ZMMTs7GxXvz3W63zw0Uf0dSljSjbalWB8sMObelOAeaiva1XnHu126mYZfUGf0LdCx0MJKEDRj"
           "PUl"
           "1cUnegKRAcfEsdGHUsdBCSiAlhBhnYsliIkwYZ/YN46BY5mQ2abAOsSlAI4vlbAWP/"
           "lAV355gptSsNDVAj+bfh22wb"
           "bYRzFLm2IYt/j5KAhtQuQABUCRiO+MD3ZalqDdyXmgAJQg0hJQgIjz5FhXpCWgACT/"
           "lMmmBJX3UAASYQnwGSVXJChY"
           "gNtkIxJOrEtwb/"
           "BjLlyAVbIhCS2BSBDgeCkAuYH3n9lsWYI2nwRAZ0mYQSCtfpfgid7AxkoBSKQloAAk0hJQAOKUBG"
           "N9nRSAuEWyKWntY9T4oCAFIJGWYHyo02kBcgwEJTD6dc/"
           "jm22NKVeEAO1ZQZFokmzqMC7B1WWQlfFkixEgwyBQAtNX"
           "AUtjyRQuwOr2tKBItBkfNvsxakvjSBcswIrV7b2CIuRhQxJgCWRpDL3FCBBn8YlJCXATbKn/"
           "8VgxTTacZPGJKQmwPw"
           "v9nowV22TjCRaezOTcd3t8W/5MlCBAMiUoQmaCz/"
           "KUKsC+7V22+psqRYA4C050S4BtLfY1HiulyQ5yLDjRJYHl8Odi"
           "pTYug8hCYCmzlN+litdYXPaUvvyZIUAZC00W4+Hh7vxjzZky4P/xb/"
           "hZQP0qi+loK8qTGUER4hGZmK4mO4tzQolnxG"
           "M6m+"
           "wwy0klnpCN6W4ryjsSgiLEAxIxE012nOHkEsfJxEy1leUdcWFSUIQ4CLIZj5lscoA0J5o4Sjpmo8mBcpxs4hi5"
           "mK0mB6viUog4tvSpitlscsAUJ544QioWRFtZ3pkRFCEBkokF2VZWdGYFRUgAZGNBN+"
           "lEmZBjMYhlkLmymAuNEpDIhp"
           "8SkMiHf5YEvCcgxtb8zoZ/"
           "lggZFotoJhPzqUmHU8IkC0dKBBlKxXxsKyu6qgRZs3UpQooA2amK+d5ur+hKC5OCImQJ"
           "ICvpWJiaDCguZFhcsgjISDwW1iaDSwhZFprMAplIxKLSbq+"
           "UK0Kl2F4pgydRBhmIx6LaZPBlQkrIMQyRITdV87IY2w"
           "1XBUzMhDDJoISGyamapiJ9ti9ciG4RortXSAtyqezOCnL26FbESXJTNcpM1Qy1Y+"
           "DZ2NjY2NjY2NjY2NjY2NjY2AJu"
           "/weB6GwhizzYOgAAAABJRU5ErkJggg==";
}

std::optional<QImage> decode(const QByteArray& text) {
    // AbortOnBase64DecodingErrors makes any character outside the base64 alphabet fail the whole
    // decode instead of being skipped, so damaged text cannot produce a truncated, partly readable
    // picture.
    const auto bytes =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // The result tests false when decoding stopped on an error. Empty input decodes cleanly to no
    // bytes, and the isEmpty test catches that case, so an empty string also gives none.
    if (!bytes || bytes.decoded.isEmpty()) return std::nullopt;
    // QBuffer points at a non-const QByteArray, so the decoded bytes are copied into a local that
    // outlives both the buffer and the reader in this scope.
    QByteArray data = bytes.decoded;
    QBuffer buffer(&data);
    // No format is given, so the reader detects it from the bytes themselves; any format Qt can
    // read would be accepted, not only PNG.
    QImageReader reader(&buffer);
    QImage image = reader.read();
    // read returns a null image for unreadable or unsupported data. That case is reported as none,
    // so callers deal with a single kind of failure.
    if (image.isNull()) return std::nullopt;
    return image;
}

const std::optional<QImage>& image() {
    // A function-local static is initialised only on the first call, and the language makes that
    // initialisation thread-safe, so concurrent first callers wait for the one decode. The
    // returned reference stays valid until the process ends.
    static const std::optional<QImage> shared = decode(QByteArray(base64()));
    return shared;
}

} // namespace BrandMarkData
