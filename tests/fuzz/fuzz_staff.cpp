// The staff list answer, as a success and as a refusal or server error. A
// malformed list may fail only with a KdsTypeError, a refusal only with an
// EmployeeFetchFailure.

#include "FuzzSupport.h"

#include "features/auth/data/EmployeeRepository.h"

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
            (void)EmployeeRepository::failureOf(Fuzz::serverError(response)).toString();
            continue;
        }
        try {
            for (const KdsEmployeeDto &employee : EmployeeRepository::readAnswer(response))
                (void)employee.isKitchen();
        } catch (const KdsTypeError &) {
        } catch (const EmployeeFetchFailure &failure) {
            (void)failure.toString();
        }
    }
    return 0;
}
