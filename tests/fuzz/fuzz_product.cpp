// The product answer behind the tech card: description, photo address and
// recipe, down to the norms the card prints. Only a KdsTypeError may reject
// an answer.

#include "FuzzSupport.h"

#include "features/kds/data/KdsApiFailure.h"
#include "features/kds/data/KdsDtos.h"
#include "features/kds/domain/rules/KdsAmountLabels.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = Fuzz::bytes(data, size);
    const ApiResponse response = Fuzz::answer(200, raw);
    try {
        const KdsProductDto product = KdsProductDto::fromJson(response.body, KdsReadContext{});
        if (product.recipe) {
            for (const KdsRecipeItemDto &item : product.recipe->items) {
                (void)kdsTechCardAmount(item.grossQuantity);
                (void)kdsTechCardAmount(item.netQuantity);
            }
        }
    } catch (const KdsTypeError &) {
    }
    (void)KdsApiFailure::fromApiError(Fuzz::serverError(Fuzz::answer(503, raw))).toString();
    return 0;
}
