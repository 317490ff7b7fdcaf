// The process-wide streams: defined in a unit of their own so that their start-up order is
// written in one place and the stream classes need none of the types built on them. This unit
// starts after the stream unit, whose file registry must be built before the streams and
// outlive them.
#include "kqcstream.h"
#include "kqdata.h"
#include "kqstream.h"

// The process-wide streams, built in this order and destroyed in the reverse order.
kqOStream g_ostrm;
kqCStream g_cstrm;
kqCStream g_qstrm;
kqUStream g_ustrm(OUT_ERR, MSG_FAIL);
kqCStream g_mstrm;
// The parameter input stream reports through the streams above when it is destroyed (the ini
// rewrite), so it is built after them and destroyed before them.
kqIStream g_istrm;
i_stream& c_in = *new i_stream(stdin);
o_stream& c_out = *new o_stream(stdout);

void closeOutputStreams() {
    g_cstrm.releaseOwn();
    g_qstrm.releaseOwn();
    g_ustrm.releaseOwn();
    g_mstrm.releaseOwn();
    g_ostrm.releaseOwn();
    c_out.flush();
}
