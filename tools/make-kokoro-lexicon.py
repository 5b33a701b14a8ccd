#!/usr/bin/env python3
"""Writes the page's built-in English lexicon for the Kokoro fallback
(web/src/speech/kokoro/lexicon.json): common words with General American IPA,
made with espeak-ng (en-us), reduced to the symbols of the Kokoro tokenizer
table and with a few hand-set entries. The page uses it only when the native
phoneme command is unavailable."""
import json
import os
import subprocess
import sys

WORDS = """
a an the this that these those there their they them then than though although with without within 
other another together either neither brother mother father weather feather breathe smooth is are 
was were been be being have has had having do does did done doing go goes went gone going say says 
said saying make makes made making know knows knew known knowing think thinks thought thinking take 
takes took taken taking see sees saw seen seeing come comes came coming give gives gave given 
giving look looks looked looking find finds found finding tell tells told telling ask asks asked 
asking work works worked working call calls called calling try tries tried trying feel feels felt 
feeling leave leaves left leaving put puts putting mean means meant meaning keep keeps kept keeping 
let lets letting begin begins began begun seem seems seemed help helps helped helping talk talks 
talked talking turn turns turned turning start starts started starting show shows showed shown 
showing hear hears heard hearing play plays played playing run runs ran running move moves moved 
moving like likes liked liking live lives lived living believe believes believed hold holds held 
holding bring brings brought bringing happen happens happened happening write writes wrote written 
writing provide provides provided sit sits sat sitting stand stands stood standing lose loses lost 
losing pay pays paid paying meet meets met meeting include includes included continue continues 
continued set sets setting learn learns learned learning change changes changed changing lead leads 
led leading understand understands understood watch watches watched watching follow follows 
followed following stop stops stopped stopping create creates created creating speak speaks spoke 
spoken speaking read reads reading allow allows allowed allowing add adds added adding spend spends 
spent spending grow grows grew grown growing open opens opened opening walk walks walked walking 
win wins won winning offer offers offered offering remember remembers remembered love loves loved 
loving consider considers considered appear appears appeared buy buys bought buying wait waits 
waited waiting serve serves served serving die dies died dying send sends sent sending expect 
expects expected build builds built building stay stays stayed staying fall falls fell fallen 
falling cut cuts cutting reach reaches reached reaching kill kills killed killing remain remains 
remained news breaking latest report update updates updated headline headlines world global 
international today tonight yesterday tomorrow market markets economy economic business finance 
financial technology tech science scientific artificial intelligence ai studio video videos audio 
voice voices speech sound motion animation design story stories future president government 
official officials company companies stock stocks dollar dollars percent percentage billion million 
trillion energy health medical climate people public country nation city state states united 
america american good better best great high higher highest low lower lowest new old big small fast 
first last long short real true right wrong easy hard clear strong free full early late important 
simple beautiful power powerful super time year years day days week weeks month months hour hours 
minute minutes second seconds life man woman child children friend home house room water fire air 
earth space light dark sun moon star food car road book music
""".split()

# Hand-set transcriptions (weak forms and spellings espeak reads otherwise).
FIXED = {"a": "ə", "the": "ðə", "ai": "ˌeɪˈaɪ", "video": "vˈɪdioʊ", "percent": "pərsˈɛnt", "news": "nuːz"}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "web", "public", "models", "kokoro", "tokenizer.json"), encoding="utf-8") as f:
        symbols = set(json.load(f)["model"]["vocab"])
    assert len(WORDS) == 525 and len(set(WORDS)) == 525, len(WORDS)
    lexicon = {}
    for word in WORDS:
        if word in FIXED:
            lexicon[word] = FIXED[word]
            continue
        out = subprocess.run(["espeak-ng", "-v", "en-us", "-q", "--ipa=3", "--", word],
                             capture_output=True, text=True, check=True).stdout.strip()
        ipa = "".join(c for c in out.replace("g", "\u0261") if c in symbols and c != " ")
        if not ipa:
            sys.exit("no phonemes for " + word)
        lexicon[word] = ipa
    path = os.path.join(root, "web", "src", "speech", "kokoro", "lexicon.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(lexicon, f, ensure_ascii=False, indent=0, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
