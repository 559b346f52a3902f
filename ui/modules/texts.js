// Language pack, texts: the practice corpus (a word list and
// a sentence list per language) and the generators that make practice texts
// from it. Pure data and pure functions; imports only other pure tables,
// touches no DOM, keeps no state between calls. Every generator takes an
// optional random source as its last argument (a function giving a number in
// [0, 1)), Math.random by default.
import { deepFreeze } from './freeze.js';
import { HAMZA, UG_VOWELS } from './letters.js';

// Word lists, in corpus order (the lesson drills keep typeable words in this
// order).

const UG_WORDS = [
  'ئانا', 'ئاتا', 'ئاكا', 'ئۇكا', 'سىڭىل', 'ئىنى', 'ئائىلە', 'ئۆي', 'ئىشىك', 'دەرىزە',
  'باغ', 'گۈل', 'دەرەخ', 'يوپۇرماق', 'ئالما', 'ئۈزۈم', 'ئانار', 'ئۆرۈك', 'شاپتۇل', 'قوغۇن',
  'تاغ', 'دەريا', 'كۆل', 'بۇلاق', 'ئېرىق', 'چۆل', 'قۇم', 'ئورمان', 'يايلاق', 'ۋادى',
  'يول', 'كوچا', 'بازار', 'دۇكان', 'شەھەر', 'يېزا', 'مەھەللە', 'قورو', 'ھويلا', 'سۇپا',
  'نان', 'چاي', 'سۈت', 'قايماق', 'ھوسۇل', 'بۇغداي', 'قوناق', 'پولۇ', 'لەڭمەن', 'ماي',
  'ئات', 'كالا', 'قوي', 'ئۆچكە', 'تۆگە', 'ئىت', 'مۈشۈك', 'قۇش', 'بۈلبۈل', 'كەپتەر',
  'بالا', 'قىز', 'ئوغۇل', 'دوست', 'خوشنا', 'مۇئەللىم', 'ئوقۇغۇچى', 'مەكتەپ', 'كىتاب', 'قەلەم',
  'قەغەز', 'خەت', 'تىل', 'سۆز', 'جۈملە', 'بىلىم', 'ھۈنەر', 'ئىش', 'ئەمگەك', 'ۋاقىت',
  'كۈن', 'ئاي', 'يىل', 'ئەتىگەن', 'چۈش', 'كەچ', 'تۈن', 'باھار', 'ياز', 'كۈز',
  'قىش', 'يامغۇر', 'قار', 'شامال', 'بۇلۇت', 'قۇياش', 'يۇلتۇز', 'ئاسمان', 'يەر', 'سۇ',
  'قول', 'پۇت', 'باش', 'كۆز', 'قۇلاق', 'ئېغىز', 'تىش', 'چاچ', 'يۈرەك', 'كۆڭۈل',
  'خۇش', 'شاد', 'گۈزەل', 'ياخشى', 'يېڭى', 'كونا', 'چوڭ', 'كىچىك', 'ئۇزۇن', 'قىسقا',
  'ئېگىز', 'پاكار', 'ئىسسىق', 'سوغۇق', 'تاتلىق', 'ئاچچىق', 'يۇمشاق', 'قاتتىق', 'تېز', 'ئاستا',
  'ئاق', 'قارا', 'قىزىل', 'كۆك', 'يېشىل', 'سېرىق', 'ئالتۇن', 'كۈمۈش', 'ئەتلەس', 'يىپەك',
  'كىگىز', 'گىلەم', 'ساندۇق', 'چىراغ', 'ئوچاق', 'قازان', 'چىنە', 'پىچاق', 'تاغار', 'بوغچا',
  'تارىخ', 'ئىلىم', 'مەدەنىيەت', 'ئەدەپ', 'ھۆرمەت', 'دوستلۇق', 'قېرىنداش', 'سەۋر', 'ژۇرنال', 'گېزىت',
];

const AR_WORDS = [
  'بيت', 'باب', 'نافذة', 'جدار', 'سقف', 'حديقة', 'شجرة', 'زهرة', 'ورقة', 'ثمرة',
  'تفاح', 'عنب', 'رمان', 'تمر', 'تين', 'خبز', 'حليب', 'شاي', 'قهوة', 'عسل',
  'ملح', 'سكر', 'ماء', 'زيت', 'أرز', 'شمس', 'قمر', 'نجم', 'سماء', 'أرض',
  'بحر', 'نهر', 'جبل', 'صحراء', 'واد', 'غيم', 'مطر', 'ثلج', 'ريح', 'هواء',
  'أم', 'أب', 'أخ', 'أخت', 'جد', 'جدة', 'عائلة', 'صديق', 'جار', 'ضيف',
  'معلم', 'طالب', 'مدرسة', 'كتاب', 'قلم', 'ورق', 'رسالة', 'كلمة', 'جملة', 'علم',
  'عمل', 'وقت', 'يوم', 'شهر', 'سنة', 'صباح', 'ظهر', 'مساء', 'ليل', 'فجر',
  'ربيع', 'صيف', 'خريف', 'شتاء', 'طريق', 'سوق', 'مدينة', 'قرية', 'مسجد', 'مكتبة',
  'حصان', 'جمل', 'خروف', 'بقرة', 'قطة', 'كلب', 'طائر', 'حمامة', 'سمكة', 'نحلة',
  'يد', 'قدم', 'رأس', 'عين', 'أذن', 'فم', 'قلب', 'عقل', 'صوت', 'لون',
  'أبيض', 'أسود', 'أحمر', 'أزرق', 'أخضر', 'أصفر', 'جميل', 'كبير', 'صغير', 'طويل',
  'قصير', 'جديد', 'قديم', 'سريع', 'بطيء', 'حار', 'بارد', 'حلو', 'سهل', 'صعب',
  'قريب', 'بعيد', 'سعيد', 'هادئ', 'نظيف', 'واسع', 'ضيق', 'غني', 'كريم', 'صبور',
];

const TR_WORDS = [
  'ev', 'kapı', 'pencere', 'bahçe', 'ağaç', 'çiçek', 'yaprak', 'meyve', 'elma', 'üzüm',
  'nar', 'kayısı', 'kiraz', 'ekmek', 'çay', 'süt', 'bal', 'tuz', 'şeker', 'su',
  'pilav', 'çorba', 'güneş', 'ay', 'yıldız', 'gökyüzü', 'yer', 'deniz', 'nehir', 'göl',
  'dağ', 'ova', 'orman', 'çöl', 'bulut', 'yağmur', 'kar', 'rüzgar', 'hava', 'toprak',
  'anne', 'baba', 'kardeş', 'abla', 'dede', 'nine', 'aile', 'arkadaş', 'komşu', 'misafir',
  'öğretmen', 'öğrenci', 'okul', 'kitap', 'kalem', 'kağıt', 'mektup', 'kelime', 'cümle', 'bilgi',
  'emek', 'zaman', 'gün', 'hafta', 'yıl', 'sabah', 'öğle', 'akşam', 'gece', 'şafak',
  'ilkbahar', 'yaz', 'sonbahar', 'kış', 'yol', 'sokak', 'pazar', 'şehir', 'köy', 'çarşı',
  'at', 'koyun', 'keçi', 'inek', 'kedi', 'köpek', 'kuş', 'güvercin', 'balık', 'arı',
  'el', 'ayak', 'baş', 'göz', 'kulak', 'ağız', 'kalp', 'akıl', 'ses', 'renk',
  'beyaz', 'siyah', 'kırmızı', 'mavi', 'yeşil', 'sarı', 'güzel', 'büyük', 'küçük', 'uzun',
  'kısa', 'yeni', 'eski', 'hızlı', 'yavaş', 'sıcak', 'soğuk', 'tatlı', 'kolay', 'zor',
  'yakın', 'uzak', 'mutlu', 'sessiz', 'temiz', 'geniş', 'derin', 'zengin', 'cömert', 'sabırlı',
];

const EN_WORDS = [
  'home', 'door', 'window', 'garden', 'tree', 'flower', 'leaf', 'fruit', 'apple', 'grape',
  'bread', 'tea', 'milk', 'honey', 'salt', 'sugar', 'water', 'rice', 'soup', 'sun',
  'moon', 'star', 'sky', 'earth', 'sea', 'river', 'lake', 'mountain', 'valley', 'forest',
  'desert', 'cloud', 'rain', 'snow', 'wind', 'air', 'soil', 'road', 'street', 'market',
  'mother', 'father', 'brother', 'sister', 'family', 'friend', 'neighbor', 'guest', 'teacher', 'student',
  'school', 'book', 'pen', 'paper', 'letter', 'word', 'sentence', 'knowledge', 'work', 'time',
  'day', 'week', 'year', 'morning', 'noon', 'evening', 'night', 'dawn', 'spring', 'summer',
  'autumn', 'winter', 'city', 'village', 'horse', 'sheep', 'goat', 'cat', 'dog', 'bird',
  'dove', 'fish', 'bee', 'hand', 'foot', 'head', 'eye', 'ear', 'mouth', 'heart',
  'mind', 'voice', 'color', 'white', 'black', 'red', 'blue', 'green', 'yellow', 'golden',
  'beautiful', 'big', 'small', 'long', 'short', 'new', 'old', 'fast', 'slow', 'warm',
  'cold', 'sweet', 'easy', 'hard', 'near', 'far', 'happy', 'quiet', 'clean', 'wide',
  'deep', 'rich', 'kind', 'patient', 'bright', 'gentle', 'simple', 'strong', 'calm', 'wise',
];

// Sentence lists: proverbs and short scenes of family, village, nature and
// learning. The Uyghur list also holds history and classical literature, with
// years and ordinals as digits plus a hyphenated suffix (1069-يىلى, 11-ئەسىردە)
// and titles and sayings in guillemets, stored in logical order (« opens,
// » closes); a sentence that ends on a quoted saying ends with ». The Arabic
// and Uyghur lists contain lam-alef pairs. Lengths: ug 40 to 96 characters,
// ar 21 to 45, tr 36 to 61, en 27 to 56.

const UG_SENTENCES = [
  'كىچىك ئېرىقلار قوشۇلۇپ چوڭ دەريا بولىدۇ.',
  'ئانام ئەتىگەندە تونۇردا نان يېقىپ، ئىسسىق چاي دەملەيدۇ.',
  'دادام باغدىكى ئالما ۋە ئۆرۈك دەرەخلىرىگە سۇ قۇيىدۇ.',
  'بالىلار مەكتەپتىن قايتىپ كېلىپ، ھويلىدا توپ ئوينايدۇ.',
  'قىش كەلگەندە تاغلارنىڭ چوققىلىرى ئاپئاق قار بىلەن قاپلىنىدۇ.',
  'مۇئەللىمىمىز بىزگە ھەر كۈنى بىر يېڭى ھېكايە سۆزلەپ بېرىدۇ.',
  'باھاردا يايلاقلار يېشىل گىلەمدەك كۆرۈنىدۇ.',
  'ئاخشىمى ئاسماندا سان-ساناقسىز يۇلتۇزلار چاقنايدۇ.',
  'كىتاب ئوقۇش ئادەمنىڭ بىلىمىنى ئاشۇرىدۇ، كۆڭلىنى يورۇتىدۇ.',
  'يامغۇردىن كېيىن تۇپراقنىڭ خۇش پۇرىقى ھەممە يەرگە تارىلىدۇ.',
  'ئاچام ھەر ئاخشىمى ماڭا قۇشلار ۋە گۈللەر توغرىسىدا ھېكايە سۆزلەپ بېرىدۇ.',
  'خوشنىمىز بىزگە باغچىسىدىن يېڭى ئۈزۈم ئەكېلىپ بەردى.',
  'دەريا بويىدا بىر بوۋاي جىمجىت ئولتۇرۇپ بېلىق تۇتۇۋاتاتتى.',
  'بوۋام دائىم «سەۋر قىلغان مۇرادىغا يېتەر» دەپ ئېيتاتتى.',
  'ئەتىگەن تۇرغان ئادەمنىڭ ئىشى ھەمىشە ئوڭۇشلۇق بولىدۇ.',
  'دادام بىزگە ھەمىشە مۇنداق دەيتتى: «ئىشلىسەڭ چىشلەيسەن»',
  'ياخشى بىلەن يۈرسەڭ يېتەرسەن مۇرادقا، يامان بىلەن يۈرسەڭ قالارسەن ئۇياتقا.',
  'ئاتا كۆرگەن ئوق يونار، ئانا كۆرگەن تون پىچار.',
  'بىر ئىشنى باشلىساڭ، ئۇنى چوقۇم ئاخىرىغىچە يەتكۈز.',
  'كۈزدە باغلاردا ئالما، ئانار ۋە ئۈزۈم پىشىدۇ.',
  'يېزىمىزدىكى بازار جۈمە كۈنى ناھايىتى ئاۋات بولىدۇ.',
  'ئوقۇغۇچىلار سىنىپتا جىمجىت ئولتۇرۇپ كىتاب ئوقۇۋاتىدۇ.',
  'ھېيت ئالدىدا چوڭ ئانام ئىككى سىڭلىمغا ئەتلەس كۆڭلەك تىكىپ بەردى.',
  'قۇياش تاغ ئارقىسىدىن چىقىپ، پۈتۈن ۋادىنى يورۇتتى.',
  'ئوغلۇم بۇ يىل 1-سىنىپقا كىرىپ، خەت يېزىشنى ئۆگىنىۋاتىدۇ.',
  'سىڭلىم مەكتەپتىكى ھۆسنخەت مۇسابىقىسىدە 1-ئورۇننى ئالدى.',
  'ھەقىقىي دوست خۇشال كۈنلەردە ئەمەس، قىيىن كۈنلەردە بىلىنىدۇ.',
  'بوۋام «ھۈنەرلىك ئاچ قالماس» دەپ، ماڭا ياغاچچىلىقنى ئۆگەتتى.',
  'مۇئەللىمىمىز دەرس باشلىغاندا دائىم مۇنداق دەيدۇ: «ئۆگىنىشنىڭ ئاخىرى يوق»',
  'يۈسۈپ خاس ھاجىپ «قۇتادغۇ بىلىك» داستانىنى 1069-يىلى قەشقەردە يېزىپ تاماملىغان.',
  'مەھمۇد كاشغەرى «تۈركىي تىللار دىۋانى» ناملىق لۇغىتىنى 11-ئەسىردە يازغان.',
  'قاراخانىيلار دەۋرىدە قەشقەر ئىلىم ۋە مەدەنىيەت مەركىزى بولغان.',
  'قەدىمكى يىپەك يولى شەرق بىلەن غەربنى تۇتاشتۇرغان.',
  'ئون ئىككى مۇقام 16-ئەسىردە يەكەندە رەتلىنىپ، كېيىنكى ئەۋلادلارغا قالدۇرۇلغان.',
  'ئەلىشىر نەۋائى 1441-يىلى ھىرات شەھىرىدە تۇغۇلۇپ، نۇرغۇن گۈزەل غەزەللەرنى يازغان.',
  'ئورخون مەڭگۈ تاشلىرى 8-ئەسىردە تىكلەنگەن.',
  'مەھمۇد كاشغەرىنىڭ دىۋانىدا نۇرغۇن قەدىمكى ماقال-تەمسىللەر ساقلانغان.',
  'يۈسۈپ خاس ھاجىپ ئۆز ئەسىرىنى قاراخانىيلار خاقانىغا تەقدىم قىلغان.',
  '«قۇتادغۇ بىلىك» داستانىدا بىلىم ۋە ئەقىل ئادەمنى بەختكە يەتكۈزىدىغان نۇر دەپ مەدھىيىلىنىدۇ.',
  'بوۋىلىرىمىز «ئەل ئىچىدە ئەدەپ بىلەن ياشا» دەپ ۋەسىيەت قىلغان.',
];

const AR_SENTENCES = [
  'العلم نور يضيء طريق الحياة.',
  'من جد وجد، ومن زرع حصد.',
  'في التأني السلامة وفي العجلة الندامة.',
  'اطلبوا العلم من المهد إلى اللحد.',
  'الوقت كالسيف إن لم تقطعه قطعك.',
  'الصديق الحقيقي يظهر وقت الضيق.',
  'تجري الرياح بما لا تشتهي السفن.',
  'خير جليس في الزمان كتاب.',
  'العلم في الصغر كالنقش على الحجر.',
  'لا تؤجل عمل اليوم إلى الغد.',
  'من سار على الدرب وصل.',
  'الأم مدرسة إذا أعددتها أعددت شعبا.',
  'تشرق الشمس كل صباح على القرية الهادئة.',
  'يلعب الأطفال في الحديقة بعد المدرسة.',
  'تخبز جدتي الخبز كل يوم جمعة.',
  'يسقي أبي الأشجار في الصباح الباكر.',
  'تهطل الأمطار كثيرا في فصل الشتاء.',
  'ذهبت مع أخي إلى السوق لشراء الفاكهة.',
  'قرأت كتابا جميلا عن البحر والسفن.',
  'يشرح المعلم الدرس للطلاب بصبر.',
  'تغرد العصافير فوق أغصان الشجرة.',
  'نجلس مع العائلة حول المائدة في المساء.',
  'في الربيع تتفتح الأزهار في كل مكان.',
  'تعد أمي الشاي بالنعناع كل مساء.',
  'يجري النهر بين الجبال الخضراء.',
  'رجع الفلاح إلى بيته عند الغروب.',
  'القرية جميلة وهادئة في فصل الربيع.',
  'صوت المطر على النافذة جميل وهادئ.',
  'اجتهد الطالب فنجح في الامتحان.',
  'العمل الجاد طريق النجاح.',
  'سافر الأصدقاء إلى الجبل في الصيف.',
  'تعود الطيور إلى أعشاشها عند المساء.',
  'يحمل الراعي عصاه ويقود الغنم إلى المرعى.',
  'تحب أختي الصغيرة القطط والعصافير.',
  'زرعنا شجرة زيتون أمام بيتنا الجديد.',
  'الكلمة الطيبة مفتاح القلوب.',
];

const TR_SENTENCES = [
  'Damlaya damlaya göl olur, sabırla her iş yoluna girer.',
  'Ağaç yaşken eğilir, çocuk küçükken eğitilir.',
  'Bir elin nesi var, iki elin sesi var.',
  'Annem sabah erkenden sıcak ekmek ve çay hazırlar.',
  'Dedem bahçedeki elma ve kayısı ağaçlarını suluyor.',
  'Çocuklar okuldan sonra köy meydanında top oynar.',
  'Kış gelince dağların başı bembeyaz karla örtülür.',
  'Öğretmenimiz bize her gün yeni bir hikaye okur.',
  'Ilık bir rüzgar ovadaki sarı başakları sallıyor.',
  'Gece gökyüzünde sayısız yıldız parlıyordu.',
  'Kitap okumak insanın dünyasını genişletir.',
  'Yağmurdan sonra toprağın güzel kokusu her yeri sarar.',
  'Kardeşim akşamları bana kuşları ve çiçekleri anlatır.',
  'Bilgi paylaştıkça çoğalan tek hazinedir.',
  'Komşumuz bize bahçesinden taze üzüm getirdi.',
  'Nehir kenarında oturan yaşlı bir adam balık tutuyordu.',
  'Sabır acıdır, fakat meyvesi çok tatlıdır.',
  'Tatlı dil yılanı deliğinden çıkarır.',
  'Bugünün işini yarına bırakma, zaman çabuk geçer.',
  'Ne ekersen onu biçersin, emeğin asla boşa gitmez.',
  'Babaannem kışın bize sıcak çorba ve pilav pişirir.',
  'İlkbaharda köyümüzün yolları rengarenk çiçeklerle dolar.',
  'Baharda kırlar yemyeşil olur, kuşlar yuva yapar.',
  'Okul bahçesindeki büyük çınar ağacı çok yaşlıdır.',
  'Ayşe her sabah kediye süt, kuşlara ekmek verir.',
  'Babam akşam yemeğinden sonra bize masal anlatır.',
  'Dağların ardından doğan güneş vadiyi aydınlattı.',
  'Sınıfta herkes sessizce kitabını okuyordu.',
  'Misafir on kısmetle gelir, birini yer, dokuzunu bırakır.',
  'Bir lisan bir insan, iki lisan iki insan.',
  'Yazın deniz kıyısında kumdan kaleler yaparız.',
  'Kedimiz güneşli pencerenin önünde mışıl mışıl uyuyor.',
  'Üzüm üzüme baka baka kararır, derler.',
  'Şehirden gelen misafirler köyün havasına hayran kaldılar.',
  'Çalışan kazanır, tembel olan hep geride kalır.',
  'Öğrenciler yeni kelimeleri defterlerine dikkatle yazdılar.',
];

const EN_SENTENCES = [
  'The early bird catches the worm.',
  'Little by little, the bird builds its nest.',
  'A friend in need is a friend indeed.',
  'Slow and steady wins the race.',
  'Many hands make light work.',
  'Where there is a will, there is a way.',
  'Knowledge is a treasure that follows its owner.',
  'Grandmother bakes fresh bread every Friday morning.',
  'The children run to the river after school.',
  'My father plants apple trees in the garden.',
  'Snow covers the quiet village in winter.',
  'The teacher reads a story to the whole class.',
  'Rain falls softly on the roof at night.',
  'A kind word warms the heart like the sun.',
  'Birds sing in the old tree by our door.',
  'We drink sweet tea with honey in the evening.',
  'The river runs deep and calm through the valley.',
  'Every book opens a new window on the world.',
  'Practice makes perfect, so keep your fingers light.',
  'The shepherd leads his sheep over the green hill.',
  'Mother sets the table while the soup is still warm.',
  'An apple a day keeps the doctor away.',
  'Do not count your chickens before they hatch.',
  'Actions speak louder than words.',
  'Stars shine bright above the mountain road.',
  'The wind carries the smell of rain across the fields.',
  'My little sister learns a new word every day.',
  'Our neighbor brings fresh milk from his farm.',
  'Patience is a tree with bitter roots and sweet fruit.',
  'The market is busy and loud on Saturday morning.',
  'A tree is known by its fruit.',
  'Spring brings flowers to every garden in the village.',
  'Read a little each day, and you will learn a lot.',
  'The old horse rests in the shade after a long day.',
  'Children laugh as they play in the first snow.',
  'Honesty is the best policy.',
];

/** The practice corpus per language: { words, sentences }. */
export const TEXTS = deepFreeze({
  ug: { words: UG_WORDS, sentences: UG_SENTENCES },
  ar: { words: AR_WORDS, sentences: AR_SENTENCES },
  tr: { words: TR_WORDS, sentences: TR_SENTENCES },
  en: { words: EN_WORDS, sentences: EN_SENTENCES },
});

function corpusOf(lang) {
  return typeof lang === 'string' && Object.hasOwn(TEXTS, lang) ? TEXTS[lang] : TEXTS.en;
}

/**
 * A copy of `list` in random order (Fisher–Yates): for i from the last index
 * down to 1, j = floor(random() × (i + 1)), swap items i and j. The input is
 * not changed.
 */
export function shuffle(list, random = Math.random) {
  const a = [...list];
  for (let i = a.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [a[i], a[j]] = [a[j], a[i]];
  }
  return a;
}

/**
 * Random items of one corpus list (`kind`: 'sentences' or 'words'; anything
 * else means sentences) joined by spaces: items are appended whole until the
 * text holds at least `approxChars` characters or the list runs out.
 */
export function randomText(lang, kind = 'sentences', approxChars = 160, random = Math.random) {
  const corpus = corpusOf(lang);
  const named = typeof kind === 'string' && Object.hasOwn(corpus, kind) ? corpus[kind] : null;
  const list = named && named.length ? named : corpus.sentences;
  let text = '';
  for (const item of shuffle(list, random)) {
    if (text.length >= approxChars) break;
    text += text ? ` ${item}` : item;
  }
  return text;
}

/**
 * `count` random words of the language joined by single spaces, drawn from a
 * shuffled bag that is refilled when empty (no repeat within one bag).
 */
export function wordStream(lang, count = 60, random = Math.random) {
  const words = corpusOf(lang).words;
  let bag = shuffle(words, random);
  const out = [];
  while (out.length < count) {
    if (!bag.length) bag = shuffle(words, random);
    out.push(bag.pop());
  }
  return out.join(' ');
}

const MAX_GROUPS = 15;

/**
 * A drill for the learner's weakest letters `chars` (weakest first, at most
 * five): letter groups (aa / aba) mixed with corpus words that contain one of
 * them, in the pattern group, group, word; about `len` characters, never more
 * than `len` + 20.
 */
export function weakText(lang, chars, len = 120, random = Math.random) {
  const corpus = corpusOf(lang);
  const fold = lang === 'tr' || lang === 'en';
  const letters = Array.isArray(chars) ? chars.filter((c) => typeof c === 'string' && c !== '') : [];
  const probes = new Set(letters);
  if (fold) for (const c of letters) probes.add(c.toLowerCase());
  const words = shuffle(corpus.words.filter((w) => [...probes].some((p) => w.includes(p))), random);

  const groups = [];
  letters.forEach((a, i) => {
    for (let j = 0; j < letters.length; j++) {
      if (groups.length >= MAX_GROUPS) break;
      let g = i === j ? a + a : a + letters[j] + a;
      // A Uyghur group that starts with a vowel is led by the hamza carrier.
      if (lang === 'ug' && UG_VOWELS.has(g[0])) g = HAMZA + g;
      groups.push(g);
    }
  });

  const parts = [];
  let joined = 0; // length of the parts joined by single spaces
  let wi = 0;
  let gi = 0;
  while (joined < len) {
    let part;
    if (words.length && (parts.length % 3 === 2 || !groups.length)) {
      part = words[wi++ % words.length];
    } else if (words.length) {
      part = groups[gi++ % groups.length];
    } else {
      if (gi >= groups.length) break;
      part = groups[gi++];
    }
    joined += parts.length ? part.length + 1 : part.length;
    parts.push(part);
  }
  return parts.join(' ').slice(0, len + 20).trim();
}
