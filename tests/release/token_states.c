/* A PKCS#11 module with one token in a state SoftHSM2 never reports: on its
 * last PIN try, locked, or with a PIN pad of its own. Just enough of the
 * standard for a caller to load it, list the slot, read the token's
 * information, open a session and log in; every login is refused as a wrong
 * PIN. The test chooses the state and reads which functions were called:
 *
 *     TOKEN_STATE_FLAGS  token flags added to the usual ones (a decimal number)
 *     TOKEN_STATE_LOG    a file each call's name is appended to
 *
 * The few types and numbers below are those of the PKCS#11 standard (v2.40),
 * as a Unix module lays them out (CK_ULONG is unsigned long, no packing). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef unsigned long CK_ULONG;
typedef CK_ULONG CK_RV;
typedef struct {
    unsigned char major, minor;
} CK_VERSION;
typedef struct {
    unsigned char label[32], manufacturerID[32], model[16], serialNumber[16];
    CK_ULONG flags, maxSessionCount, sessionCount, maxRwSessionCount, rwSessionCount, maxPinLen, minPinLen,
        totalPublicMemory, freePublicMemory, totalPrivateMemory, freePrivateMemory;
    CK_VERSION hardwareVersion, firmwareVersion;
    unsigned char utcTime[16];
} CK_TOKEN_INFO;
/* The version, then the standard's 68 functions in its order; each entry is
 * called through its own type; void (*)(void) is C's generic function pointer. */
typedef void (*CK_ANY_FUNCTION)(void);
enum { FUNCTION_COUNT = 68, C_INITIALIZE = 0, C_FINALIZE = 1, C_GET_FUNCTION_LIST = 3, C_GET_SLOT_LIST = 4,
       C_GET_TOKEN_INFO = 6, C_OPEN_SESSION = 12, C_CLOSE_SESSION = 13, C_LOGIN = 18, C_LOGOUT = 19 };
typedef struct {
    CK_VERSION version;
    CK_ANY_FUNCTION function[FUNCTION_COUNT];
} CK_FUNCTION_LIST;

#define CKR_OK 0x0UL
#define CKR_FUNCTION_NOT_SUPPORTED 0x54UL
#define CKR_PIN_INCORRECT 0xA0UL
#define CKR_USER_NOT_LOGGED_IN 0x101UL
#define CKF_LOGIN_REQUIRED 0x4UL
#define CKF_USER_PIN_INITIALIZED 0x8UL
#define CKF_TOKEN_INITIALIZED 0x400UL

static void Note(const char *name) {
    const char *log = getenv("TOKEN_STATE_LOG");
    FILE *file = log ? fopen(log, "a") : NULL;
    if (file) {
        fprintf(file, "%s\n", name);
        fclose(file);
    }
}

static CK_RV Initialize(void *arguments) { (void)arguments; Note("C_Initialize"); return CKR_OK; }
static CK_RV Finalize(void *reserved) { (void)reserved; Note("C_Finalize"); return CKR_OK; }

static CK_RV GetSlotList(unsigned char tokenPresent, CK_ULONG *slots, CK_ULONG *count) {
    (void)tokenPresent;
    if (slots && *count >= 1) slots[0] = 0;
    *count = 1;
    return CKR_OK;
}

static void Padded(unsigned char *field, size_t size, const char *text) {
    memset(field, ' ', size);
    memcpy(field, text, strlen(text));
}

static CK_RV GetTokenInfo(CK_ULONG slot, CK_TOKEN_INFO *info) {
    const char *state = getenv("TOKEN_STATE_FLAGS");
    (void)slot;
    memset(info, 0, sizeof *info);
    Padded(info->label, sizeof info->label, "state token");
    Padded(info->manufacturerID, sizeof info->manufacturerID, "release test");
    Padded(info->model, sizeof info->model, "token_states");
    Padded(info->serialNumber, sizeof info->serialNumber, "1");
    info->flags = CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED
                  | (state ? strtoul(state, NULL, 10) : 0UL);
    info->maxPinLen = 64;
    info->minPinLen = 4;
    return CKR_OK;
}

static CK_RV OpenSession(CK_ULONG slot, CK_ULONG flags, void *application, void *notify, CK_ULONG *session) {
    (void)slot; (void)flags; (void)application; (void)notify;
    *session = 1;
    return CKR_OK;
}

static CK_RV CloseSession(CK_ULONG session) { (void)session; return CKR_OK; }

static CK_RV Login(CK_ULONG session, CK_ULONG user, unsigned char *pin, CK_ULONG length) {
    (void)session; (void)user; (void)pin; (void)length;
    Note("C_Login");
    return CKR_PIN_INCORRECT;
}

static CK_RV Logout(CK_ULONG session) { (void)session; return CKR_USER_NOT_LOGGED_IN; }
static CK_RV NotSupported(void) { return CKR_FUNCTION_NOT_SUPPORTED; }

static CK_FUNCTION_LIST functions;

CK_RV C_GetFunctionList(CK_FUNCTION_LIST **list) {
    int i;
    functions.version.major = 2;
    functions.version.minor = 40;
    for (i = 0; i < FUNCTION_COUNT; i++) functions.function[i] = (CK_ANY_FUNCTION)NotSupported;
    functions.function[C_INITIALIZE] = (CK_ANY_FUNCTION)Initialize;
    functions.function[C_FINALIZE] = (CK_ANY_FUNCTION)Finalize;
    functions.function[C_GET_FUNCTION_LIST] = (CK_ANY_FUNCTION)C_GetFunctionList;
    functions.function[C_GET_SLOT_LIST] = (CK_ANY_FUNCTION)GetSlotList;
    functions.function[C_GET_TOKEN_INFO] = (CK_ANY_FUNCTION)GetTokenInfo;
    functions.function[C_OPEN_SESSION] = (CK_ANY_FUNCTION)OpenSession;
    functions.function[C_CLOSE_SESSION] = (CK_ANY_FUNCTION)CloseSession;
    functions.function[C_LOGIN] = (CK_ANY_FUNCTION)Login;
    functions.function[C_LOGOUT] = (CK_ANY_FUNCTION)Logout;
    *list = &functions;
    return CKR_OK;
}
