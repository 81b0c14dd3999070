#pragma once
// Marks an English text that reaches a lookup through a variable, where the text is defined, so
// that the catalog extractor finds it: TR for t, TR_CTX for tr_ctx in a fixed context, TR_MSG for
// a message template that msg or message receives once filled. Each is the text itself.

#define TR(text) text
#define TR_CTX(context, text) text
#define TR_MSG(text) text
