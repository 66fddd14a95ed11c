// gumbo's parse tree written back as HTML: the peer's half of the
// benchmarks that hold Velto's localiser (which splits a page and writes it
// out again) against gumbo parsing and serialising the same pages. Elements
// with their attributes (values quoted, '"' and '&' escaped), comments, and
// texts as gumbo keeps them.
#pragma once

#include <gumbo.h>

#include <string>

namespace velto::bench {

// Appends `node` and everything below it to `out`.
inline void GumboSerialise(const GumboNode* node, std::string& out) {
  switch (node->type) {
    case GUMBO_NODE_DOCUMENT: {
      const GumboVector& children = node->v.document.children;
      for (unsigned i = 0; i < children.length; ++i) {
        GumboSerialise(static_cast<const GumboNode*>(children.data[i]), out);
      }
      return;
    }
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = node->v.element;
      const char* name = gumbo_normalized_tagname(e.tag);
      out += '<';
      out += name;
      for (unsigned i = 0; i < e.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
        out += ' ';
        out += a->name;
        out += "=\"";
        for (const char* c = a->value; *c; ++c) {
          if (*c == '"') {
            out += "&quot;";
          } else if (*c == '&') {
            out += "&amp;";
          } else {
            out += *c;
          }
        }
        out += '"';
      }
      out += '>';
      for (unsigned i = 0; i < e.children.length; ++i) {
        GumboSerialise(static_cast<const GumboNode*>(e.children.data[i]), out);
      }
      out += "</";
      out += name;
      out += '>';
      return;
    }
    case GUMBO_NODE_COMMENT:
      out += "<!--";
      out += node->v.text.text;
      out += "-->";
      return;
    default:
      out += node->v.text.text;
  }
}

}  // namespace velto::bench
