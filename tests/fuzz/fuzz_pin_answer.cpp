// The answer to a PIN check, as a success and as a refusal or server error.
// It may only sign a kitchen cook in or fail with an AuthFailure, or with a
// KdsTypeError for a malformed answer.

#include "FuzzSupport.h"

#include "features/auth/data/AuthRepository.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = Fuzz::bytes(data, size);
    for (const int status : Fuzz::kStatuses) {
        const ApiResponse response = Fuzz::answer(status, raw);
        if (status >= 500) {
            (void)AuthRepository::failureOf(Fuzz::serverError(response)).toString();
            continue;
        }
        try {
            const KdsEmployeeDto cook = AuthRepository::readAnswer(response);
            // Only a 200 answer naming a kitchen cook may sign anyone in.
            if (status != 200 || !cook.isKitchen())
                std::abort();
        } catch (const KdsTypeError &) {
        } catch (const AuthFailure &failure) {
            (void)failure.toString();
        }
    }
    return 0;
}
