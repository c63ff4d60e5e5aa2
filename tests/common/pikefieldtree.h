#pragma once
// Python for the tests' pikepdf oracles of form fields: inh(n, key), an entry of a field looked
// up through its Parent chain; name(n), a field's full name; widgets(p), every widget of the
// document's form tree, depth first, in Kids order (none without a form).

namespace Velmora::Testing {

inline const char* const kPikeFieldTreeHelpers =
    "def inh(n,k):\n"
    "  while n is not None:\n"
    "    if k in n: return n[k]\n"
    "    n=n.get('/Parent')\n"
    "def name(n):\n"
    "  parts=[]\n"
    "  while n is not None:\n"
    "    if '/T' in n: parts.append(str(n.T))\n"
    "    n=n.get('/Parent')\n"
    "  return '.'.join(reversed(parts))\n"
    "def widgets(p):\n"
    "  order=[]\n"
    "  def walk(n):\n"
    "    if n.get('/Subtype')=='/Widget': order.append(n)\n"
    "    for k in n.get('/Kids',[]): walk(k)\n"
    "  for f in (p.Root.AcroForm.Fields if '/AcroForm' in p.Root else []): walk(f)\n"
    "  return order\n";

}  // namespace Velmora::Testing
