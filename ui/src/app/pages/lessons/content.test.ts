// Both languages hold the same lessons, slide for slide.
import { describe, expect, it } from 'vitest';
import { ar } from './content.ar';
import { fr } from './content.fr';
import { messages } from '../../../shared/i18n/messages';
import { lessonArtNames } from './LessonArt';
import type { BuiltInSlide, LessonContent, LessonKey } from './lessonTypes';

const placeholders = (texts: readonly (string | undefined)[]) =>
  texts
    .flatMap((text) => text?.match(/\{\w+\}/g) ?? [])
    .sort()
    .join(' ');

const shape = (slide: BuiltInSlide) => ({
  art: slide.art,
  stage: slide.stage !== undefined,
  tip: slide.tip !== undefined,
  lines: slide.body.length,
  subPoints: slide.body.filter((line) => line.startsWith('•')).length,
  placeholders: placeholders([slide.title, slide.stage, slide.tip, ...slide.body]),
});

describe('lesson content', () => {
  it('has the same lessons in both languages', () => {
    expect(Object.keys(ar)).toEqual(Object.keys(fr));
  });

  it.each(Object.keys(fr) as (keyof typeof fr)[])('%s: same slides, drawings, tips, lines, placeholders and sources', (key) => {
    const [a, f] = [ar[key], fr[key]];
    expect(a.slides.map(shape)).toEqual(f.slides.map(shape));
    expect(placeholders([a.title, a.subtitle])).toBe(placeholders([f.title, f.subtitle]));
    expect(a.sources.map((s) => s.url)).toEqual(f.sources.map((s) => s.url));
  });

  it('uses only known drawings and placeholders, and fills every text', () => {
    for (const lang of [ar, fr])
      for (const lesson of Object.values(lang)) {
        expect(lesson.title && lesson.subtitle).toBeTruthy();
        for (const slide of lesson.slides) {
          expect(lessonArtNames).toContain(slide.art);
          expect(slide.title.trim()).not.toBe('');
          expect(slide.body.length).toBeGreaterThan(0);
          expect(placeholders([slide.title, slide.stage, slide.tip, ...slide.body])).toMatch(/^((\{(gest|adult|alert|goal|rams|area)\})( |$))*$/);
        }
        for (const source of lesson.sources) expect(source.url).toMatch(/^https:\/\/[a-z.]+$/);
      }
  });

  // Medicines, doses, dosing intervals and withdrawal times are the veterinarian's to give.
  const texts = [ar, fr].flatMap((lang) =>
    Object.values(lang).flatMap((lesson) => [
      lesson.title,
      lesson.subtitle,
      ...lesson.slides.flatMap((slide) => [slide.title, slide.stage ?? '', slide.tip ?? '', ...slide.body]),
    ]),
  );
  it.each<[string, RegExp]>([
    ['a dose', /\d\s*(mg|ml|cc|cm3|g\/kg|ui)\b|\d\s*(ملغ|مل|سم3)(\s|$)/iu],
    ['a medicine by name', /ivermect|albendaz|fenbendaz|oxfendaz|levamis|closantel|moxidect|doramect|triclabend|oxytetracycl|oxytétracycl|pénicill|penicill|amprol|toltrazur|florfenic|tylosin|إيفرمكتين|ألبندازول|بنسلين/iu],
    ['a dosing interval', /tou(te)?s les \d|كل \d/iu],
    // The lessons name no interval at all, in figures or in words.
    ['an interval word', /annuel|chaque année|\btous les\b|toutes les (\d|deux|trois|quatre|six)\b|par an\b|كل (عام|سنة|عامين|سنتين|شهرين|سيمانتين)(?!\p{L})|عام بعام|سنة بسنة|سنوي|مرة فالعام/iu],
    ['a withdrawal time', /attente[^.;:]*\d|تسنى[^.؛:]*\d/iu],
  ])('name no %s', (_what, pattern) => {
    expect(texts.filter((text) => pattern.test(text))).toEqual([]);
  });

  /** The texts of the slide of a lesson whose French title is given, in one language. */
  const slideText = (lang: LessonContent, key: LessonKey, frTitle: string) => {
    const at = fr[key].slides.findIndex((slide) => slide.title === frTitle);
    expect(at, `${key}: ${frTitle}`).toBeGreaterThanOrEqual(0);
    const slide = lang[key].slides[at]!;
    return [slide.title, slide.stage ?? '', ...slide.body, slide.tip ?? ''].join('\n');
  };

  // What a farmer must not miss where the slide leads him, in both languages.
  it.each<[string, LessonKey, string, RegExp, RegExp]>([
    ['a fat ewe’s ration never cut late in pregnancy', 'female', 'La gestation', /avant les deux derniers mois ; en fin de gestation, ne réduisez jamais sa ration/, /قبل آخر شهرين ديال الحمل؛ فآخر الحمل عمرك ما تنقص ليها الماكلة/],
    ['protection before grain', 'male', 'Le حولي : engraissement et vente', /Avant le grain : déparasitage et vaccin contre l’entérotoxémie/, /قبل الحب: دوا الديدان والتلقيح ضد التسمم المعوي/],
    ['protection before grain', 'feed', 'L’engraissement du حولي', /Avant le grain : déparasitage et vaccin contre l’entérotoxémie/, /قبل الحب: دوا الديدان والتلقيح ضد التسمم المعوي/],
    ['lambing apart from the sick', 'house', 'Organiser en lots', /malades, et un autre, propre, pour les mises bas/, /بلاصة بوحدها للمراض، وبلاصة أخرى نقية للولادة/],
    ['a sudden death left unopened', 'field', 'Un animal mort d’un coup', /abattu malade : ne l’ouvrez pas, ne le dépouillez pas, n’en mangez et n’en vendez rien/, /تذبح وهو مريض: ما تحلّوش، ما تسلخوش، ما تاكل منو والو وما تبيع منو والو/],
    ['a sudden death left unopened', 'health', 'Un animal mort d’un coup', /abattu malade : ne l’ouvrez pas, ne le dépouillez pas, n’en mangez et n’en vendez rien/, /تذبح وهو مريض: ما تحلّوش، ما تسلخوش، ما تاكل منو والو وما تبيع منو والو/],
    ['brucellosis passes to people', 'female', 'Signes et mise bas', /brucellose \(fièvre de Malte\).*passe à l’homme à la mise bas/, /البروسيلا \(حمى مالطا\).*كتعدي للإنسان فالولادة/],
    ['a retained afterbirth', 'female', 'Après la mise bas', /Placenta pas sorti dans la journée : appelez le vétérinaire ; ne tirez jamais dessus/, /الخلاص ما خرجش فنفس النهار: عيط للبيطري؛ عمرك ما تجبد عليه/],
    ['green lucerne and bloat', 'feed', 'Les aliments disponibles au Maroc', /Luzerne verte : jamais à des animaux affamés ni mouillée de rosée ; un ventre qui gonfle à gauche/, /الفصة الخضرا: عمرك ما تعطيها لحيوانات جيعانين ولا وهي فازكة بالندى؛ الكرش اللي كتنفخ على اليسر/],
    ['urinary stones are not constipation', 'male', 'Le حولي : engraissement et vente', /ou seulement des gouttes : ce n’est pas une constipation/, /ولا غير شي نقط: ماشي مقبوض/],
    ['urinary stones are not constipation', 'feed', 'L’engraissement du حولي', /ou seulement des gouttes : ce n’est pas une constipation/, /ولا غير شي نقط: ماشي مقبوض/],
    ['urinary stones are not constipation', 'field', 'La finition', /ou seulement des gouttes : ce n’est pas une constipation/, /ولا غير شي نقط: ماشي مقبوض/],
    ['colostrum never in the microwave', 'male', 'Naissance : les premières heures', /jamais au micro-ondes/, /عمرك ما تحطو فالميكروند/],
    ['the vial off the ice', 'field', 'Bien utiliser un vaccin', /sans que le flacon touche la glace/, /فصندوق بالتلج، بلا ما تقيس القرعة التلج/],
    ['dips and sprays', 'field', 'Bain et pulvérisation', /Bain, pulvérisation ou pédiluve : gants, enfants à l’écart, et jamais vidé près d’un puits/, /التغطيس فالحوض، الرش ولا حوض الرجلين: لبس الݣوانتات، بعد الدراري، وعمرك ما تخويه حدا بير/],
    ['a footbath never emptied near a well', 'field', 'Les boiteries', /jamais vidé près d’un puits/, /عمرك ما تخويه حدا البير/],
    ['the lamb stays with its mother at the alert', 'male', 'Alerte {alert} jours', /L’agneau reste avec sa mère : la séparation de la mère.*se fait au sevrage/, /الخروف كيبقى مع أمو: ما كتفرقو عليها حتى للفطام/],
    ['abortion material out of the house refrigerator', 'field', 'Les avortements', /Avec des gants, gardez l’avorton et le placenta dans un sac fermé, dans une glacière ou un coin frais de la bergerie, jamais dans le réfrigérateur de la maison ni près des aliments/, /بالݣوانتات، حضي الطرح والخلاص فميكا مسدودة، فصندوق بالتلج ولا فقنت بارد فالزريبة، عمرك ما تحطهم فالفريجيدير ديال الدار ولا حدا الماكلة/],
    ['a dead body kept from dogs and buried or burnt', 'field', 'Un animal mort d’un coup', /tenez chiens et oiseaux loin du corps et ne le traînez pas vers un oued ou une décharge ; ensuite enterrez-le profond ou brûlez-le, comme le dit le vétérinaire/, /بعّد الكلاب والطيور على الجيفة وما تجرّهاش لشي واد ولا للمزبلة؛ ومن بعد دفنها فحفرة غارقة ولا حرقها، بحال ما قال البيطري/],
    ['a dead body kept from dogs and buried or burnt', 'health', 'Un animal mort d’un coup', /tenez chiens et oiseaux loin du corps et ne le traînez pas vers un oued ou une décharge ; ensuite enterrez-le profond ou brûlez-le, comme le dit le vétérinaire/, /بعّد الكلاب والطيور على الجيفة وما تجرّهاش لشي واد ولا للمزبلة؛ ومن بعد دفنها فحفرة غارقة ولا حرقها، بحال ما قال البيطري/],
    ['no raw offal to dogs, cysts or not', 'field', 'À l’abattage', /Même celui de l’Aïd à la maison : aucun abat cru aux chiens \(foie, poumons, tripes\), et jamais les abats à kystes \(kyste hydatique\)/, /حتى حولي العيد فالدار: عمرك ما تعطي للكلاب حتى حاجة نية من الداخل ديال الحولي: لا الكبدة، لا الرية، لا الدوارة، وخصوصا اللي فيهم الكياس ديال الما \(الكيس المائي\)/],
    ['offal with cysts buried deep or burnt, never the dump', 'field', 'À l’abattage', /Les abats à kystes : enterrez-les profond ou brûlez-les, jamais à la décharge/, /اللي فيهم الكياس: دفنهم فحفرة غارقة ولا حرقهم، عمرك ما تلوحهم فالمزبلة/],
    ['hands washed after the dogs', 'field', 'À l’abattage', /Faites vermifuger les chiens de la ferme comme le dit le vétérinaire ; l’homme attrape ces kystes par les chiens : lavez-vous les mains après les avoir touchés/, /عطي دوا الديدان لكلاب الدار بحال ما قال البيطري؛ الإنسان كيشد هاد الكياس من الكلاب: غسل يديك من بعد ما تقيسهم/],
    ['rabies: no hand in the mouth, a doctor the same day, the dogs vaccinated', 'health', 'Quand appeler le vétérinaire', /mordu par un chien, qui bave, change de comportement ou n’avale plus : pensez à la rage, qui passe à l’homme ; jamais la main dans sa bouche, appelez le vétérinaire\.\nMordu, ou léché sur une plaie : lavez à l’eau et au savon et voyez un médecin le jour même\. Faites vacciner les chiens de la ferme/, /عضّو كلب، ولا كيسيل ليه الريق، تبدلات الطبيعة ديالو ولا ما بقاش كيقدر يبلع: فكر فالسعار \(الجهل\)، كيعدي للإنسان؛ عمرك ما تدخل يدك لفمو، عيط للبيطري\.\nإلا عضك ولا لحس ليك شي جرح: غسل بالما والصابون وسير عند الطبيب فنفس النهار\. لقح كلاب الدار/],
    ['rabies among the diseases', 'field', 'La rage', /mordu par un chien, qui bave, change de comportement ou n’avale plus : pensez à la rage, qui passe à l’homme ; jamais la main dans sa bouche, appelez le vétérinaire\.\nMordu, ou léché sur une plaie : lavez à l’eau et au savon et voyez un médecin le jour même\. Faites vacciner les chiens de la ferme/, /عضّو كلب، ولا كيسيل ليه الريق، تبدلات الطبيعة ديالو ولا ما بقاش كيقدر يبلع: فكر فالسعار \(الجهل\)، كيعدي للإنسان؛ عمرك ما تدخل يدك لفمو، عيط للبيطري\.\nإلا عضك ولا لحس ليك شي جرح: غسل بالما والصابون وسير عند الطبيب فنفس النهار\. لقح كلاب الدار/],
    ['the count back from the Aïd: grain, vaccine and wormer', 'field', 'Préparer l’engraissement', /deux à trois semaines pour passer au grain, plus le temps que le vaccin met à protéger, plus le délai d’attente du vermifuge, qui doit être fini avant l’abattage \(le vétérinaire dit combien\)/, /جوج حتى تلت سيمانات باش يدخل للحب، زيد عليها الوقت اللي كياخد التلقيح باش يبدا يحمي، والمدة ديال دوا الديدان اللي خاصها تسالا قبل الذبيحة \(البيطري كيقول ليك شحال\)/],
    ['the afterbirth of a normal lambing', 'female', 'Après la mise bas', /Le placenta : ramassez-le avec des gants, enterrez-le profond ou brûlez-le, jamais aux chiens ni aux chats/, /الخلاص: جمعو بالݣوانتات، دفنو فحفرة غارقة ولا حرقو، عمرك ما تعطيه للكلاب ولا للمشاش/],
    ['no cattle minerals nor cattle feed', 'field', 'Compléments et minéraux', /Jamais de minéraux ni d’aliment composé faits pour les bovins : leur cuivre peut empoisonner les moutons/, /عمرك ما تعطي الأملاح ولا العلف المخلط ديال البقر: النحاس اللي فيهم يقدر يسمم الغنم/],
    ['difficult lambings after a large-framed ram', 'breeds', 'Le croisement', /bélier d’une race de grand format peut combiner les qualités, mais les agneaux, plus gros, rendent les mises bas plus difficiles : surveillez-les/, /خلط السلالات \(التهجين\) بين نعجة ولادة وفحل من سلالة كبيرة الحجم يقدر يجمع الحوايج المزيانة ديال بجوج، ولكن الخرفان كيجيو كبار والولادة كتصعاب: راقبها مزيان/],
    ['the ram chosen with the technician', 'breeds', 'Le croisement', /choisissez le bélier avec votre technicien ou l’association des éleveurs/, /اختار الفحل مع التقني ديالك ولا مع جمعية الكسابة/],
    ['no large-framed ram on ewe lambs', 'breeds', 'Le croisement', /Jamais de bélier d’une race de grand format sur des agnelles/, /عمرك ما تدخل فحل من سلالة كبيرة الحجم على العبرات/],
    ['a needle-stick washed at once, a doctor the same day', 'field', 'Aiguilles et piqûres', /Si vous vous piquez avec l’aiguille : lavez tout de suite à l’eau et au savon, et voyez un médecin le jour même avec le flacon/, /إلا غرزتي راسك بالإبرة: غسل دغيا بالما والصابون، وسير عند الطبيب فنفس النهار وهز معاك القرعة/],
    ['an abortion, even one', 'field', 'Les avortements', /Un avortement, même un seul : appelez le vétérinaire/, /حتى طرح واحد: عيط للبيطري/],
    ['the abortion material kept from dogs and cats', 'field', 'Les avortements', /Hors de portée des chiens et des chats ; après l’analyse, enterrez-les profond ou brûlez-les/, /بعدهم على الكلاب والمشاش؛ ومن بعد التحليل، دفنهم/],
    ['the abortion spot cleaned, its bedding removed', 'field', 'Les avortements', /Nettoyez l’endroit de l’avortement et enlevez sa litière/, /نقي البلاصة فين طرحات وحيد الفراش ديالها/],
    ['milk boiled', 'field', 'Avortement : se protéger', /Ne buvez que du lait bouilli, et pas de jben ni de lben faits avec du lait cru/, /ما تشربش الحليب بلا ما يغلى، وما تاكلش الجبن ولا تشربش اللبن اللي تدارو بحليب ما مغليش/],
    ['a fever that comes back goes to the doctor', 'field', 'Avortement : se protéger', /Une fièvre qui revient : voyez un médecin et dites-lui que vous travaillez avec des moutons/, /سخانة كتمشي وترجع: سير عند الطبيب وقول ليه بلي كتخدم مع الغنم/],
    ['a breeding ram’s testicles and jaw', 'male', 'Le choix : حولي ou bélier ?', /Deux testicules égaux, bien descendus ; mâchoire droite/, /جوج خصيتين قد قد وهابطين مزيان؛ الحنك مستقيم/],
    ['pregnancy toxaemia’s signs', 'female', 'La gestation', /Une brebis en fin de gestation qui s’isole, ne mange plus ou semble aveugle : le vétérinaire, vite \(toxémie de gestation\)/, /نعجة فآخر الحمل كتبعد بوحدها، ما بقاتش كتاكل ولا بحال إلا عمات: عيط للبيطري بزربة \(تسمم الحمل\)/],
    ['the return on heat', 'female', 'Puberté et chaleurs', /Une brebis non fécondée revient en chaleur environ deux semaines et demie plus tard/, /النعجة اللي ما شدّاتش كترجع للشهوة تقريبا من بعد سيمانتين ونص/],
    ['the flock grows by more ewe lambs than ewes lost', 'goal', 'Le troupeau grandit de l’intérieur', /Gardez un peu plus d’agnelles que vous ne perdez de brebis \(réformées ou mortes\)/, /خلي شوية ديال العبرات كثر من النعاج اللي كتخرج من القطيع \(اللي بدلتي ولا اللي ماتو\)/],
    ['troughs by the ewe and the breed', 'house', 'Les auges', /Comptez environ 40 cm d’auge par brebis, plus pour les grandes races/, /حسب تقريبا 40 سنتيم ديال المعلف لكل نعجة، وكثر للسلالات الكبار/],
    ['orf passes to hands', 'field', 'Examiner un animal', /Des croûtes sur les lèvres des agneaux : l’ecthyma ; soignez-les avec des gants, il passe aux mains/, /القشور على شفايف الخرفان \(الإكتيما\): داويهم بالݣوانتات، كيعدي لليدين/],
    ['used needles out of reach', 'field', 'La pharmacie de la bergerie', /Les aiguilles usagées dans une bouteille fermée, hors de portée des enfants/, /الإبر المستعملة فقرعة ديال البلاستيك مسدودة، بعيد على الدراري/],
    ['the D’man’s litters in a whole sentence', 'breeds', 'La D’man', /Très prolifique : souvent deux agneaux ou plus par mise bas/, /ولادة بزاف: غالبا كتجيب جوج خرفان ولا كثر فالولادة/],
    ['drinkers cleaned often, in both languages', 'feed', 'L’eau', /Nettoyez les abreuvoirs souvent/, /نقي السقايات كل شوية/],
    ['drinkers cleaned often, in both languages', 'house', 'Les abreuvoirs', /nettoyez-les souvent/, /ونقيهم كل شوية/],
    ['a lameness that lasts', 'health', 'Quand appeler le vétérinaire', /boiterie qui dure/, /العرج اللي طوّل/],
    ['a pale eyelid, the blood short', 'field', 'Reconnaître les vers', /pâle au lieu de rouge : signe d’anémie/, /الجفن من الداخل مصفار ولا بيض، ماشي حمر: علامة بلي الدم ناقص/],
    ['a breed used to its region', 'breeds', 'Pourquoi la race compte', /adaptée à une région/, /كل سلالة مولفة مع منطقة/],
    ['mastitis in everyday words', 'female', 'Après la mise bas', /mammite/, /مرض الضرع/],
    ['beet pulp in everyday words', 'feed', 'Les aliments disponibles au Maroc', /pulpe de betterave/, /البولب ديال الشمندر/],
    ['a clean, aired fold', 'health', 'La prévention d’abord', /bergerie saine/, /زريبة نقية ومهوية/],
    ['the ram changed so he covers no daughter of his', 'male', 'Le bélier : la lutte', /Changez de bélier pour éviter la consanguinité/, /بدل الفحل باش ما يطلعش الفحل على بناتو/],
    ['weighed from time to time', 'male', 'Le حولي : engraissement et vente', /Pesez régulièrement/, /وزن من وقت لوقت/],
    ['a warmed vaccine as a frequent cause', 'field', 'Bien utiliser un vaccin', /un vaccin qui a chauffé est une cause fréquente de vaccination qui échoue/, /التلقيح اللي سخن سبب كثير باش التلقيح ما ينفعش/],
    ['colostrum from the farm’s own healthy ewes', 'male', 'Naissance : les premières heures', /ou celui d’une brebis saine de votre élevage gardé au congélateur/, /ولا اللبا ديال نعجة صحيحة من الكسيبة ديالك محضي فالكونجيلاتور.*ما تغليهش/],
    ['the ewes vaccinated before each lambing', 'field', 'Le calendrier des vaccins', /Vaccinez les brebis avant chaque mise bas, à la date que fixe le vétérinaire/, /لقح النعاج قبل كل ولادة، فالنهار اللي يحدد البيطري/],
    ['late pregnancy as the last two months', 'feed', 'La gestation', /Les deux derniers mois : augmentez la ration peu à peu, avec un meilleur fourrage \(luzerne, bon foin\) et un peu d’orge ou d’aliment composé/, /فآخر شهرين ديال الحمل: زيد فالماكلة شوية بشوية، بعلف خشن أحسن \(الفصة، الحشيش اليابس المزيان\) وشوية ديال الشعير ولا العلف المخلط/],
    ['late pregnancy as the last two months', 'bcs', 'Comment l’utiliser', /Jamais de restriction dans les deux derniers mois de gestation/, /عمرك ما تنقص الماكلة لنعجة فآخر شهرين ديال الحمل/],
    ['a score in mid-pregnancy, before the last two months', 'bcs', 'Comment l’utiliser', /Donnez une note à chaque brebis au sevrage, deux mois avant la lutte, puis au milieu de la gestation, avant les deux derniers mois/, /عطي لكل نعجة النقطة ديالها فالفطام، وشهرين قبل دخول الفحل، ومن بعد فوسط الحمل، قبل آخر شهرين ديال الحمل/],
    ['a fat ewe fed less only before the last two months', 'bcs', 'Comment l’utiliser', /les grasses un peu moins, mais seulement avant les deux derniers mois de gestation/, /والسمان شوية قل، غير قبل آخر شهرين ديال الحمل/],
    ['another family of wormer, not only another brand', 'field', 'Traiter au bon moment', /Changez de famille de produit, pas seulement de marque/, /بدل العائلة ديال الدوا، ماشي غير الماركة/],
    ['foot rot by its name', 'field', 'Les boiteries', /Le piétin est contagieux/, /تعفن الظلوف \(جرح كيخنز بين الظلفين\) كيعدي/],
    ['grain overload by its name', 'field', 'L’acidose à l’engraissement', /L’acidose à l’engraissement/, /تخمة الحب فالتسمين/],
    ['what the rustic breeds do on rangeland', 'breeds', 'Comparaison rapide', /Rusticité : Timahdite et Beni Guil, les plus résistantes sur parcours/, /الصبر: التمحضيت وبني ݣيل هوما اللي كيصبرو كثر فالمراعي/],
  ])('says %s (%s: %s)', (_what, key, title, inFrench, inArabic) => {
    expect(slideText(fr, key, title)).toMatch(inFrench);
    expect(slideText(ar, key, title)).toMatch(inArabic);
  });

  // The withdrawal wait is the notice's, or the veterinarian's when his is longer.
  it.each<[LessonKey, string]>([
    ...(Object.keys(fr) as LessonKey[]).filter((key) => key !== 'field').map((key): [LessonKey, string] => [key, 'Important']),
    ['field', 'La finition'],
    ['field', 'Bien utiliser un vaccin'],
    ['field', 'Bien utiliser un vermifuge'],
    ['field', 'Bain et pulvérisation'],
  ])('%s: %s gives the longer wait', (key, title) => {
    expect(slideText(fr, key, title)).toMatch(/délai d’attente de la notice, ou celui du vétérinaire s’il est plus long, avant d’abattre l’animal \(même le mouton de l’Aïd à la maison\), de le vendre, de boire ou de vendre son lait/);
    expect(slideText(ar, key, title)).toMatch(/المدة اللي مكتوبة فالورقة ديال العلبة، ولا المدة ديال البيطري إلا كانت طول، قبل ما تذبح الحيوان \(حتى حولي العيد فالدار\)، قبل ما تبيعو، وقبل ما تشرب ولا تبيع الحليب ديالو/);
  });

  // Words a reader took amiss.
  it.each([
    'animal abattu',
    'avant tout abattage',
    'aux enfants d’abord',
    'se vend mieux',
    'نقط النعاج',
    'قبل الحليب',
    'التلقيح الثاني',
    'شاحب',
    'عبر اللبا',
    // Gone in French: an elliptical line, and «Notez» that meant a score, not a record.
    'Guil sur parcours.',
    'Notez les brebis',
    'sac fermé, au frais',
    'une autre brebis',
    'bélier de grand format',
    'Le rappel annuel',
    'dernières semaines',
    // Gone in Arabic: formal words, calques and words read amiss.
    'فبلاصة باردة',
    'نعجة أخرى',
    'ما تغليه ولا',
    'مع فحل كبير',
    'الرابيل',
    'الدوش',
    'بدل نوع الدوا',
    'العناية المبرمجة',
    'إلا كان مكمل',
    'الفلاشينغ',
    'لبّ الشمندر',
    'العلف المركب',
    'الطاقة والبروتين',
    'السيمانات اللخرين',
    'الستة سيمانات',
    'الأمونياك',
    'مرض الظلف',
    'الحموضة',
    // Gone: raw tripe alone where all raw offal is meant, cattle minerals alone.
    'والدوارة النية',
    'Jamais de minéraux pour bovins',
    'الأملاح ديال البقر:',
    // Gone: a heat read as lasting weeks, troughs as narrow as 30 cm, a cause called the most frequent.
    'Un cycle de chaleurs dure',
    'الدورة ديال الشهوة كتدوم',
    '30 à 40 cm',
    'من 30 حتى 40',
    'la cause la plus fréquente',
    'هو أكثر سبب',
    'Dès le premier avortement',
    'من أول طرح',
    'Pas de lait cru',
    // Gone: words read amiss or formal beside the lessons' Darija, and broken French.
    'الشهرين اللخرين',
    'صندوق بارد',
    'الثلج',
    'عرج اللي طول',
    'فقر الدم',
    'بايض',
    'فالعمق',
    'المزايا',
    'متأقلمة',
    'التهاب',
    'تفل',
    'فجأة',
    'مفاجئ',
    'زريبة صحية',
    'التزاوج',
    'بانتظام',
    'نقي السقايات ديما',
    'ses agneaux plus gros',
    'ou plus, fréquentes',
  ])('never writes «%s»', (words) => {
    expect(texts.filter((text) => text.includes(words))).toEqual([]);
  });

  // The Arabic around the lessons speaks as they do: the list's introduction,
  // the sources slide's line, the lamb alert's title and buttons.
  it.each([
    'trIntro',
    'sourcesHint',
    'lambAlertTitle',
    'lambAlertTitle_one',
    'lambAlertTitle_two',
    'lambAlertTitle_few',
    'all2',
    'vaccinate',
    'hideAlert',
    'hideAlertHint',
    'noCourses',
    'noSlides',
    'copied',
    'pointsHint',
    'drawingHint',
  ] as const)('writes %s in Darija', (key) => {
    expect(messages.ar[key]).not.toMatch(/هذه|يوما|الجميع|إلى|افتح|إخفاء|يُخفى|ظاهرا|التالية|(^|\s)في\s|ليست|لديك|(^|\s)هذا\s|أضف|(^|\s)تم\s|يمكن|ابدأ|إذا|(^|\s)لم\s|هناك|يظهر|بعد\./u);
  });

  it('writes broken teeth among the reasons to replace a ewe, in French too', () => {
    expect(slideText(fr, 'goal', 'Qui remplacer')).toMatch(/dents usées ou cassées/);
    expect(slideText(ar, 'goal', 'Qui remplacer')).toMatch(/سنان مكلين ولا مهرسين/);
  });

  // Each drawing agrees with its slide's text.
  it.each<[LessonKey, string, string]>([
    ['breeds', 'Le croisement', 'heat'],
    ['field', 'La diarrhée des agneaux', 'newborn'],
  ])('%s: %s shows %s', (key, title, art) => {
    const at = fr[key].slides.findIndex((slide) => slide.title === title);
    expect([fr[key].slides[at]?.art, ar[key].slides[at]?.art]).toEqual([art, art]);
  });

  it('gives the slide counts and sources of the nine lessons', () => {
    expect(Object.values(fr).map((l) => [l.slides.length, l.sources.length])).toEqual([
      [8, 4],
      [8, 4],
      [8, 4],
      [8, 3],
      [5, 2],
      [6, 2],
      [8, 3],
      [6, 2],
      [29, 11],
    ]);
  });
});
