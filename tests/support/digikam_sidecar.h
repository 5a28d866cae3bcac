#pragma once
// A sidecar as digiKam writes it: 3 stars, the red label and the keyword
// "Bretagne", with the copies of the label, keywords and rating that peers
// read before the standard properties (digiKam's label number, Microsoft's
// rating in percent), and more of digiKam's own. A peer's copy stands in
// each form a property takes: digiKam's label as an attribute, Microsoft's
// rating as an element, the keywords' copies as lists.

namespace vt::test {

inline constexpr const char* kDigikamSidecar =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:digiKam=\"http://www.digikam.org/ns/1.0/\"\n"
    "    xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"\n"
    "    xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"\n"
    "    xmlns:mediapro=\"http://ns.iview-multimedia.com/mediapro/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "   xmp:Rating=\"3\"\n   xmp:Label=\"Red\"\n"
    "   digiKam:ColorLabel=\"1\"\n   digiKam:PickLabel=\"2\"\n   digiKam:ImageUniqueID=\"a1b2c3\">\n"
    "   <MicrosoftPhoto:Rating>50</MicrosoftPhoto:Rating>\n"
    "   <digiKam:TagsList>\n    <rdf:Seq>\n     <rdf:li>Lieux/Bretagne</rdf:li>\n    </rdf:Seq>\n"
    "   </digiKam:TagsList>\n"
    "   <digiKam:ImageHistory>[]</digiKam:ImageHistory>\n"
    "   <MicrosoftPhoto:LastKeywordXMP>\n    <rdf:Bag>\n     <rdf:li>Lieux/Bretagne</rdf:li>\n"
    "    </rdf:Bag>\n   </MicrosoftPhoto:LastKeywordXMP>\n"
    "   <lr:hierarchicalSubject>\n    <rdf:Bag>\n     <rdf:li>Lieux|Bretagne</rdf:li>\n    </rdf:Bag>\n"
    "   </lr:hierarchicalSubject>\n"
    "   <mediapro:CatalogSets>\n    <rdf:Bag>\n     <rdf:li>Lieux|Bretagne</rdf:li>\n    </rdf:Bag>\n"
    "   </mediapro:CatalogSets>\n"
    "   <dc:subject>\n    <rdf:Bag>\n     <rdf:li>Bretagne</rdf:li>\n    </rdf:Bag>\n   </dc:subject>\n"
    "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";

}  // namespace vt::test
